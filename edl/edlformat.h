#pragma once

#include <cstddef>
#include <string_view>

namespace tarnivo {

class LineList;

// The first line of a version 4 EDL: its 26 column names, quoted and joined by semicolons.
inline constexpr std::string_view Edl4Header =
    "\"ID\";\"Track\";\"StartTime\";\"Length\";\"PlayRate\";\"Locked\";\"Normalized\";"
    "\"StretchMethod\";\"Looped\";\"OnRuler\";\"MediaType\";\"FileName\";\"Stream\";"
    "\"StreamStart\";\"StreamLength\";\"FadeTimeIn\";\"FadeTimeOut\";\"SustainGain\";"
    "\"CurveIn\";\"GainIn\";\"CurveOut\";\"GainOut\";\"Layer\";\"Color\";\"CurveInR\";\"CurveOutR\"";

// The two columns that version 5 adds: their names after the header, their defaults after each row.
inline constexpr std::string_view Edl5HeaderSuffix = ";\"PlayPitch\";\"LockPitch\"";
inline constexpr std::string_view Edl5RowSuffix = ";    0.000000;    FALSE";

static_assert(Edl4Header.size() == 282 && Edl5HeaderSuffix.size() == 24 && Edl5RowSuffix.size() == 23);

// The header, its line break (at most CR LF) and the first byte of a second line.
inline constexpr std::size_t Edl4RecognitionBytes = Edl4Header.size() + 3;

// Whether a file is a version 4 EDL: its first line is exactly Edl4Header and at least one row
// follows. Decided from the file's first Edl4RecognitionBytes bytes (or all of a shorter file),
// so that a large file of another kind is never read whole.
bool startsAsEdl4(std::string_view head);

// The columns that the editor's later versions add after the version 5 ones, in the 30-column
// layout of their exports.
inline constexpr std::string_view LaterHeaderSuffix = ";\"FirstChannel\";\"Channels\"";

// Enough of a file for a later layout's header, with room for blanks that other programs write.
inline constexpr std::size_t LaterEdlRecognitionBytes = 1024;

// Whether a file's first line is the header of a layout later than version 4: the 28 columns of
// version 5 or the 30 of later versions, with or without blanks around each name. Decided from the
// file's first LaterEdlRecognitionBytes bytes (or all of a shorter file); rows need not follow.
bool startsAsLaterEdl(std::string_view head);

// Appends the version 5 columns at the end of every closed line, empty rows included: the
// header's to the first line when `firstIsHeader`, the rows' to the others.
void convertToEdl5(LineList& lines, bool firstIsHeader = true);

} // namespace tarnivo
