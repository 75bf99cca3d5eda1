// The programs' own loader of the display and spectrum libraries (the older
// IComponentFactory modules, which QorDllClient does not serve).
//
//   ComponentLibraryHandle h;                          // empty
//   IComponentFactory* f = LoadComponentLibrary(&h, u"Ostwind LTD", u"Base library",
//                                               u"2.0", u"LUPEXE", "StaticFactory");
//   auto* display = f ? static_cast<ILUPEXE*>(f->CreateInstance("ILUPEXE", 0)) : nullptr;
//   ...                                                // release every object first
//   UnloadComponentLibrary(&h);
//
// or, for the usual key and export, LoadComponentInterface(&h, u"LUPEXE", "ILUPEXE").
//
// The library's file is the REG_SZ value "path" of
// HKEY_LOCAL_MACHINE\SOFTWARE\<company>\<group>\<version>\<name> (parts that
// are null or empty are left out with their backslash). The value is read
// whole, however long; a value of another type, or a path that is not a full
// path, is never loaded. Every failure gives null and shows nothing: the
// caller decides what to tell the user. Main thread only.
#pragma once

#include "libs/component/IComponentFactory.h"
#include "platform/win32/WinTypes.h"

// A loaded library: both null when empty. One handle serves one library; it
// owns the module until UnloadComponentLibrary or the next load into it.
struct ComponentLibraryHandle {
  IComponentFactory* factory = nullptr;
  HMODULE module = nullptr;
};

// Empties the handle, then loads the library and returns its export (the
// factory) or null. A module without the export stays loaded in the handle.
IComponentFactory* LoadComponentLibrary(ComponentLibraryHandle* handle, const char16_t* company,
                                        const char16_t* group, const char16_t* version, const char16_t* name,
                                        const char* exportName);

// Frees the module when there is one; always clears both fields.
void UnloadComponentLibrary(ComponentLibraryHandle* handle);

// Loads the library `name` registered under Ostwind LTD\Base library\2.0 with
// its StaticFactory and asks it for `interfaceName` (parameter 0): the new
// object with a reference count of 1, or null.
void* LoadComponentInterface(ComponentLibraryHandle* handle, const char16_t* name, const char* interfaceName);
