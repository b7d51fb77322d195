// The maker's details shown by the About box and the report: settings of
// the product, kept here and nowhere else. Neutral values until a maker
// fills them in (or passes them to CMake as LKS_MAKER_URL, LKS_SUPPORT_EMAIL
// and LKS_NOTICE_LINE).
#pragma once

namespace lks::product {

#ifdef LKS_MAKER_URL
inline constexpr const char* kMakerUrl = LKS_MAKER_URL;
#else
inline constexpr const char* kMakerUrl = "https://example.org/lks";
#endif

#ifdef LKS_SUPPORT_EMAIL
inline constexpr const char* kSupportEmail = LKS_SUPPORT_EMAIL;
#else
inline constexpr const char* kSupportEmail = "support@example.org";
#endif

#ifdef LKS_NOTICE_LINE
inline constexpr const char* kNoticeLine = LKS_NOTICE_LINE;
#else
inline constexpr const char* kNoticeLine = "Свободная программа, распространяется по лицензии GPL-3.0-or-later.";
#endif

inline constexpr const char* kProductName = "Линкстар";
// LKS_VERSION comes from the project's version in CMakeLists.txt.
inline constexpr const char* kVersionLine = "v." LKS_VERSION " сентябрь 2025.";

}  // namespace lks::product
