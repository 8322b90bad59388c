// bindings_test.cpp - the binding of an adapter: by address, the dial-up
// rule, the driver name in the description.
#include <gtest/gtest.h>

#include "bindings.h"

namespace pingwerk {
namespace {

BindingEntry Binding(const char *name, const char *address, const char *driver = nullptr)
{
    BindingEntry b;
    b.devicePath = name;
    b.driverName = driver ? driver : name;
    b.ipAddress = address;
    return b;
}

TEST(BindingsTest, FindBinding)
{
    const std::vector<BindingEntry> three = {Binding("eth1", "10.0.1.1"), Binding("eth10", "10.0.10.1"),
                                             Binding("eth2", "")};
    const std::vector<BindingEntry> withDialUp = {Binding("ppp0", "10.9.9.9", "PPPMAC"), Binding("eth0", "")};
    const std::vector<BindingEntry> dialUpLast = {Binding("eth0", ""), Binding("ppp0", "", "pppmac")};
    const std::vector<BindingEntry> one = {Binding("eth7", "192.168.0.7")};
    struct Case {
        const char *what;
        const std::vector<BindingEntry> *bindings;
        const char *description;
        const char *address;
        int found;
    };
    const Case cases[] = {
        {"by address", &three, "whatever", "10.0.10.1", 1},
        {"address before name", &three, "eth1 (e1000)", "10.0.10.1", 1},
        {"by name, whole word", &three, "eth10 (e1000)", "10.0.0.99", 1},
        {"by name, case ignored", &three, "ETH2 (r8169)", "0.0.0.0", 2},
        {"address 0 names none", &three, "eth2 (r8169)", "0.0.0.0", 2},
        {"nothing fits", &three, "wlan0 (iwlwifi)", "10.0.0.99", -1},
        {"two with dial-up: the other", &withDialUp, "wlan0", "10.1.1.1", 1},
        {"dial-up found by address", &withDialUp, "wlan0", "10.9.9.9", 0},
        {"dial-up last, case ignored", &dialUpLast, "x", "10.1.1.1", 0},
        {"the only binding", &one, "eth0", "10.1.1.1", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FindBinding(*c.bindings, c.description, c.address), c.found) << c.what;
    EXPECT_EQ(FindBinding({}, "eth0", "10.0.0.1"), -1);
}

} // namespace
} // namespace pingwerk
