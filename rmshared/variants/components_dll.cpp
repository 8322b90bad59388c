// components_dll.cpp - rmshared_dll: removes the maker's common run-time
// libraries, one fixed list.
#include "launcher.h"

namespace rmshared {

static const char *const kFiles[] = {"ZRUNTIME.DLL", "ZCTL3D32.DLL", "ZPRINT32.DLL", "ZHELP32.DLL"};
static const ComponentList kList{kFiles, 4};

extern const VariantConfig kVariant{"rmshared_dll", "Zephrane Runtime", "Zephrane Runtime", nullptr, 0, &kList, true,
                                    "IDD_WAIT"};

} // namespace rmshared
