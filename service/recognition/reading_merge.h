// Two models' readings of one cut made into one where each model is known
// to do better than the other.
//
// Latin words inside a Chinese line. The Chinese models read a short Latin
// word among Chinese characters as a Chinese character or two ("OK" as 叱,
// "Alt" as 由t, "org" as o虽); the English model reads the same cut's Latin
// words right and its Chinese as nonsense. Where a Chinese model saw Latin
// letters too, the English model's word is put in place of what was read.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "service/recognition/read_symbol.h"

namespace ocr_service {

// A word the English model read, where it found it (right exclusive), and its
// least sure character's confidence.
struct LatinWord {
  std::string text;
  int left = 0, right = 0;
  float confidence = 0;
};

// `symbols` is the reading kept; `evidence` every Chinese-model reading of
// the same cut (the kept one among them). An English word of printable ASCII
// with a letter, read surely, replaces the kept symbols whose middles lie
// across it when a Chinese model read a Latin letter there and the kept
// symbols there are one Chinese character with Latin text around it that
// begins and ends the word as the English model read it: the character
// stands for the letters in between. It also replaces kept Latin text that
// is the English word with marks inside it left out ("WiFi" for "Wi-Fi",
// "Nodejs" for "Node.js") or, for a word of letters, with letters read as
// the digits they look like ("US8" for "USB"). True when anything changed.
bool put_latin_words(std::vector<ReadSymbol> &symbols, const std::vector<ReadSymbol> &evidence,
                     const std::vector<LatinWord> &words);

// The Han-script model drops a sentence's closing mark (。！？”) that the
// Chinese model reads. When the kept reading ends in no such mark and the
// other reading ends in one, surely read and to the right of the kept
// reading's last character, the mark is added. True when it is.
bool keep_closing_mark(std::vector<ReadSymbol> &kept, const std::vector<ReadSymbol> &other);

// The two Chinese models' readings of one cut, character against character:
// where they read a Chinese character differently, the kept one makes no
// two-character word of the dictionary with either Chinese neighbour and the
// other one does (畏朗 against 晴朗, 区城 against 区域), the other is taken.
// True when anything changed.
bool take_characters_that_make_words(std::vector<ReadSymbol> &kept,
                                     const std::vector<ReadSymbol> &other,
                                     const std::function<bool(const std::string &)> &is_word);

// True when the reading holds a Chinese character next to another that
// makes a two-character word of the dictionary with neither of its Chinese
// neighbours: a character worth a second model's look.
bool has_stray_character(const std::vector<ReadSymbol> &symbols,
                         const std::function<bool(const std::string &)> &is_word);

} // namespace ocr_service
