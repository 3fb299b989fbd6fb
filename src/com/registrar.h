#pragma once
// The registration scripts of the module and their interpreter.
//
// A script (resource type "REGISTRY") describes keys under a root hive, in this grammar:
//
//   script := root '{' key* '}'                root: HKCR HKCU HKLM (or the long names)
//   key    := [NoRemove | ForceRemove] name ['=' value] ['{' (key | 'val' name '=' value)* '}']
//   value  := 's' text | 'd' number              text and names: 'quoted' ('' is a quote) or bare
//
// Applying creates every key and value (a ForceRemove key is deleted first, with everything
// under it). Removing deletes what the script made: a ForceRemove key with everything under
// it, a plain key once its own subkeys are gone, and never a NoRemove key (only what the
// script names under it). %NAME% in a text or name is replaced by the value given for NAME
// after the script has been read, so a replacement can never change the script's shape.
#include <windows.h>

#include <map>
#include <string>

namespace fptr::com {

using ScriptReplacements = std::map<std::wstring, std::wstring>;

// Runs the script text. S_OK, or the HRESULT of the first failure (a script that does not
// follow the grammar gives E_INVALIDARG; a registry failure its own code).
HRESULT ApplyRegistryScript(const std::wstring& script, const ScriptReplacements& replacements, bool install);

// The same for script resource id of the module (UTF-8 text).
HRESULT ApplyRegistryResource(HINSTANCE module, int id, const ScriptReplacements& replacements, bool install);

}  // namespace fptr::com
