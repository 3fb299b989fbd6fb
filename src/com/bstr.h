#pragma once
// BSTR at the interface boundary: OLE Automation's length-prefixed wide strings to and from
// the service object's texts. A null BSTR is the empty text.
#include <windows.h>
#include <oleauto.h>

#include <string>

namespace fptr::com {

std::u16string FromBstr(BSTR text);
// A new BSTR the caller owns; nullptr only when memory ran out.
BSTR ToBstr(const std::u16string& text);
// Stores a new copy of text in *slot; an [in, out] slot gives back the string it held first.
void StoreBstr(BSTR* slot, const std::u16string& text, bool freeOld);

}  // namespace fptr::com
