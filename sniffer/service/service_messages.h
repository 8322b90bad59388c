// service_messages.h - the service's messages on stderr, for the person who
// runs the program that started it. They carry outside text (adapter names
// from a client, file names from the registry), so every message is printed
// through ShownText: a name cannot send terminal controls.
#pragma once

namespace sniffer {

// Prints "snifferd: " and the formatted text, then a newline.
void Say(const char *format, ...) __attribute__((format(printf, 1, 2)));

} // namespace sniffer
