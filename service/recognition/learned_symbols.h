// A line the learned recogniser read, in the form every step after the
// models works on: symbols with boxes, words marked where the picture shows
// a space between two characters.
#pragma once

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

// The line finder paints over icons, frames and rules (`cleaned` is the
// picture after it, `image` before); the recogniser reads an icon before a
// line as a character (口, 日, D). A line's first symbol whose ink the finder
// painted over entirely, before one whose ink it kept, is dropped, and so is
// a line that is nothing but such a symbol. True when one was.
bool drop_painted_over(std::vector<ReadSymbol> &symbols, const GreyImage &image,
                       const GreyImage &cleaned);

} // namespace ocr_service
