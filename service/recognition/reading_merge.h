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

// Tesseract's reading of a line merged into the learned recogniser's, where
// Tesseract is known to read better: `symbols` is the recogniser's reading,
// `other` Tesseract's of the same line, both in the picture's pixels.

// Signs the learned recogniser cannot read (its key list lacks €, © and £)
// or often misreads (®, ™), read by another model in the same line: each
// one the other model is sure of (`sure`, 0-100) replaces what the
// recogniser read where it stands ("@" for "©", "TM" for "™"), or goes into
// the gap it stands in, taking over the start of the word it joins ("单价
// 9735" and a "€" before the "9" make "单价 €9735"). True when one was put.
// The Chinese model of Tesseract reads a euro sign as a small "e": one that
// starts a word and is followed by a digit is the sign ("e628").
std::vector<ReadSymbol> with_euro_signs(std::vector<ReadSymbol> symbols);

bool put_unreadable_signs(std::vector<ReadSymbol> &symbols, const std::vector<ReadSymbol> &other,
                          const std::function<bool(const std::string &)> &unreadable, float sure);

// A Latin line (no Chinese character, no sign) that Tesseract's models read
// with the same characters: the recogniser's word gaps in small fonts split
// words ("envi ronment", "POSI X") and join them where Tesseract's word
// finding does not, and it leaves out dots Tesseract reads ("wait..." as
// "wait.", "Inc." as "Inc"). Between two letters or digits Tesseract's word
// starts are taken (a dot's neighbours keep theirs: Tesseract reads
// "192. 168"), and each dot it is sure of (`sure`, 0-100) that the
// recogniser left out is put in. True when the line changed.
bool take_latin_reading(std::vector<ReadSymbol> &symbols, const std::vector<ReadSymbol> &other,
                        float sure);

// Where the recogniser is unsure of a letter's case or of a sign (below
// `unsure`, 0-100) and Tesseract's models read the same place surely (at
// least `sure`) as the letter in the other case or as another sign, theirs
// is taken: "clear" for a capital "C" drawn small, "+" for "±", and a letter
// before a number where Tesseract reads a sign ("S73" for "$73"). True when
// one was.
bool take_surer_marks(std::vector<ReadSymbol> &symbols, const std::vector<ReadSymbol> &other,
                      float unsure, float sure);

// A dot the recogniser left out between two letters or digits of a word
// among Chinese ("Node.js" read "Nodejs"): one Tesseract read surely (at
// least `sure`) between the same two characters, each within `reach` pixels
// of where the recogniser read it, is put in. True when one was.
bool put_missed_dots(std::vector<ReadSymbol> &symbols, const std::vector<ReadSymbol> &other,
                     float sure, int reach);

} // namespace ocr_service
