// autodial.h - the system's auto-dial switch, off while pingwerk runs, so
// that a ping does not dial a modem. Only a switch that pingwerk turned off
// is turned on again.
#pragma once

namespace pingwerk {

constexpr const char *kInternetSettingsKey =
    "HKEY_USERS\\.Default\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr const char *kAutodialValue = "EnableAutodial";

// Writes 0 when "EnableAutodial" reads as 1 (same type and size) and returns
// 1; returns -1 when the key or the value is missing or it is not 1.
int SwitchAutodialOff();
// Writes 1 back when `changed` is 1 (as SwitchAutodialOff returned it).
void RestoreAutodial(int changed);

// Switches auto-dial off for the life of the object.
class AutodialOff {
  public:
    AutodialOff() : changed_(SwitchAutodialOff()) {}
    ~AutodialOff() { RestoreAutodial(changed_); }
    AutodialOff(const AutodialOff &) = delete;
    AutodialOff &operator=(const AutodialOff &) = delete;

  private:
    int changed_;
};

} // namespace pingwerk
