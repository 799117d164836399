// A line the learned recogniser read, in the form every step after the
// models works on: symbols with boxes, words marked where the picture shows
// a space between two characters.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "service/learned/learned_reader.h"
#include "service/picture/grey_image.h"
#include "service/recognition/read_symbol.h"

namespace ocr_service {

// The recogniser reads most spaces between words as nothing, and where its
// characters stand says little of the gaps between them (a wide "m" and a
// space look alike). So a word starts where the picture (dark text on a
// light ground) has a run of empty columns between two characters at least
// a quarter of the height of the line's ink and half as wide again as the
// line's usual gap; a space the recogniser did read starts a word too. The symbols take the box's
// rows and confidences of 0-100.
std::vector<ReadSymbol> learned_symbols(const LearnedLine &line, const GreyImage &image,
                                        const TextBox &box);

// The part of `box` that holds the ink of dark text on a light ground, with
// a pixel of margin: the detector's boxes reach past the text by a share of
// its height, and Tesseract reads a line brought to its own height.
TextBox inked_part(const GreyImage &image, const TextBox &box);

// The line finder paints over icons, frames and rules (`cleaned` is the
// picture after it, `image` before); the recogniser reads an icon before a
// line as a character (口, 日, D). A line's first symbol whose ink the finder
// painted over entirely, before one whose ink it kept, is dropped, and so is
// a line that is nothing but such a symbol. True when one was.
bool drop_painted_over(std::vector<ReadSymbol> &symbols, const GreyImage &image,
                       const GreyImage &cleaned);

// The recogniser reads "l" as "1" or "i" and back in small Latin text drawn
// without smoothing ("Fai1ed", "chiid", "1ong"): a word of three or more
// characters, two thirds of them letters, that `is_word` does not know is spelt with
// one look-alike swapped when that makes a word it knows. True when one was.
bool mend_lookalike_letters(std::vector<ReadSymbol> &symbols,
                            const std::function<bool(const std::string &)> &is_word);

// A space the gaps put inside a Latin word of a small font drawn without
// smoothing ("fini shed", "Fa i l ed"): up to four adjacent Latin words
// that spell a word of five or more letters `is_word` knows when joined, one of them being no
// word, are one word ("in to" stays apart). True when one was joined.
bool join_split_words(std::vector<ReadSymbol> &symbols,
                      const std::function<bool(const std::string &)> &is_word);

// The detector's boxes of one row may overlap, and both readings then hold
// the character they share ("2016.08.04" and "4 16:06:04"): the start of
// the right box's reading (or the end of the left one's) is dropped when it
// is the character the other reading has next to it, at most half the
// line's height away. True when one was.
bool drop_read_twice(std::vector<ReadSymbol> &symbols, const TextBox &box,
                     const std::vector<ReadSymbol> &other, const TextBox &other_box);

// Whether the picture shows a dot the recogniser may have left out: a small
// blot of ink low in the line, apart from every other, between the middles
// of two letters or digits read as one word. Cheap; it says which lines are
// worth the other models' reading for `put_missed_dots`.
bool shows_dot_in_word(const std::vector<ReadSymbol> &symbols, const GreyImage &image,
                       const TextBox &box);

} // namespace ocr_service
