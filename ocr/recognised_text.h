// The recognised text as it goes to the result box: each line of the answer
// on a line of its own, or, when the answer groups its lines into
// paragraphs, each paragraph on one line. Every line ends with "\r\n".
// Kept in UTF-16 from the answer to the box, so text of any language
// arrives whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Each paragraph's line indexes, in its order.
using ParagraphLines = std::vector<std::vector<int>>;

// The paragraphs of an answer's paragraphs_result as the script engine
// writes it in JSON: [{"words_result_idx":[0,1]},{"words_result_idx":[2]}].
// Read from one text so that a press asks the engine once, not once a
// paragraph; none when the text is anything else (another member, a value
// that is not a line index).
std::optional<ParagraphLines> paragraphs_of_json(std::string_view json);

// One paragraph's lines as one line: where a line ends or the next begins
// with Chinese or Japanese (or their punctuation) they run on without a
// space, as that text is written; any other text gets one space between.
// Empty lines add nothing.
std::u16string join_paragraph(const std::vector<std::u16string> &lines);

// What a recognition appends: every line, or with `paragraphs` every
// paragraph joined, each followed by "\r\n". The paragraphs are followed
// only when they name each line exactly once: an answer that loses a line or
// repeats one is shown line by line, as if no paragraphs had been asked for.
std::u16string recognised_text(const std::vector<std::u16string> &lines,
                               const ParagraphLines *paragraphs = nullptr);
