// tp_noentry.cpp - a library without the registration entry.
#include "test_plugin.h"

TEST_EXPORT int TestPluginSomethingElse() { return 1; }
