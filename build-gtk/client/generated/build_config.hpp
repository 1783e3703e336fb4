// Values fixed when the client is built (see the README's build-time settings).
#pragma once

namespace quorvane::build {

inline constexpr char MAKER_HOST[] = "www.velmora.example";
inline constexpr char MAKER_DOMAIN[] = "velmora.example";

}  // namespace quorvane::build
