#pragma once

// The conversion's error texts. Each is followed directly by the file name
// or path concerned, so the name stands on the message's second line.

#include <string>

#include "archive/conversion.h"

inline constexpr char kOpenErrorText[] = "ファイルオープンエラー！\n";
inline constexpr char kNotConvertibleText[] = "このファイルは変換できません！\n";
inline constexpr char kReadErrorText[] = "ファイル読み込みエラー！\n";
inline constexpr char kWriteErrorText[] = "ファイル書き込みエラー！\n";
inline constexpr char kOutOfMemoryText[] = "メモリが足りません！\n";
// The system's converter of entry names failed: no name can be told from
// another, so none is written.
inline constexpr char kNameConversionErrorText[] = "ファイル名を変換できません！\n";

// The message for an outcome of the converter, with its subject; empty for
// a written entry, which shows nothing.
std::string ConversionMessage(archive::Outcome outcome, const std::string& subject);
