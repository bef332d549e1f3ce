#pragma once

#include "testfiles.h"

#include <string>
#include <vector>

namespace tarnivo::test {

// Two rows as the editor writes them, one naming a file whose name has a space, and the files
// they make before and after conversion.
inline const std::vector<std::string> Rows{"1;    0;    0.0000;    AUDIO;    \"C:\\take 1.wav\"",
                                           "2;    1;    4.5000;    VIDEO"};
inline const std::string Version4 = edl4(Rows);
inline const std::string Version5 = edl5(Rows);

// A version 4 EDL of more than one part (a part is 1 MB).
inline std::string largeEdl4()
{
    return edl4(std::vector<std::string>(40000, Rows[0]));
}

} // namespace tarnivo::test
