#pragma once

// The maker's details shown and linked by the about window.
namespace tarnivo::maker {

inline constexpr char Copyright[] = "Copyright (C) 2005 MOLTREX";
inline constexpr char WebAddress[] = "www.example.org/tarnivo";
inline constexpr char EmailAddress[] = "tarnivo@example.org";
inline constexpr char IcqNumber[] = "123456789";
inline constexpr char IcqHost[] = "icq.example.com";

} // namespace tarnivo::maker
