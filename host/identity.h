// The component's COM identity. host/resources/ spells the same identifiers out.
#pragma once

#include "platform/win32.h"

// Marks the component; it has no methods of its own.
struct IQELAPO : IUnknown {};

namespace qel {

template <>
inline constexpr IID kIid<IQELAPO> = make_guid("5F1D93A2-6C48-4E07-8B3D-C7A2E9140F65");

inline constexpr CLSID CLSID_QELAPO = make_guid("6E2A40C7-3B15-4D82-A9F0-51C7D3E8B246");
inline constexpr GUID APPID_QELAPO = make_guid("C04B7E19-8D2A-4F63-B5E1-2A9C60F7D318");
inline constexpr GUID LIBID_QELAPODlllib = make_guid("3B8E51D4-92A7-4C6E-8F03-D5A6C17B29E4");

}  // namespace qel
