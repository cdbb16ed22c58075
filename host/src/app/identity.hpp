#pragma once

namespace sorvani::app {

inline constexpr const char* kProductName = "Sorvani";
inline constexpr const char* kVersion = "0.4.0";
inline constexpr const char* kIdentifier = "com.velmor.tayora-desktop";
inline constexpr const char* kMaker = "velmor";

// The embedded interface is served under this scheme and host; the page's origin follows.
inline constexpr const char* kAssetScheme = "sorvani";
inline constexpr const char* kEmbeddedOrigin = "sorvani://localhost";
inline constexpr const char* kEmbeddedUrl = "sorvani://localhost/";
// Commands travel to the host as POST requests under this scheme.
inline constexpr const char* kCommandScheme = "sorvani-ipc";

inline constexpr const char* kMainWindow = "main";

}  // namespace sorvani::app
