#include "service/recognition/symbol_shapes.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "service/lines/image_prepare.h"
#include "service/lines/ink_components.h"
#include "service/recognition/characters.h"

namespace ocr_service {
namespace {

// The signs told by their shape, and what the recogniser reads them as.
struct SignLookalikes {
  std::string_view sign;
  std::vector<std::string_view> read_as;
};

const std::vector<SignLookalikes> &lookalikes() {
  // A colon is two dots, one above the other: a lone dot read as one is
  // still a dot.
  static const std::vector<SignLookalikes> table = {
      {"·", {"，", ",", ".", "。", "、", "'", "`", "•", "∙", "・", "‧", ":", "：", "*"}},
      {"±", {"+", "土", "士", "干", "十"}},
      {":", {"，", ",", ".", "、"}},
      {"!", {"1", "l", "I", "|"}},
      {"。", {"，", ",", "、"}},
  };
  return table;
}

bool read_as(std::string_view sign, const std::string &text) {
  for (const SignLookalikes &entry : lookalikes()) {
    if (entry.sign == sign)
      return std::find(entry.read_as.begin(), entry.read_as.end(), text) != entry.read_as.end();
  }
  return false;
}

// A Chinese character read right before a digit: what the Chinese model
// makes of a yen sign it does not know in that font (硅, 对, 芋).
bool han_before_digit(const std::vector<ReadSymbol> &symbols, std::size_t i) {
  return is_one_han(symbols[i].text) && i + 1 < symbols.size() && !symbols[i + 1].text.empty() &&
         symbols[i + 1].text[0] >= '0' && symbols[i + 1].text[0] <= '9';
}

bool read_as_any(const std::string &text) {
  return std::any_of(lookalikes().begin(), lookalikes().end(),
                     [&](const SignLookalikes &entry) { return read_as(entry.sign, text); });
}

// The body of the line: the rows where its ink is dense, so that a
// descender, an accent or a stray box does not move it.
struct Body {
  int top = 0, bottom = 0;
  int height() const { return bottom - top; }
};

Body body_of(const Mask &mask) {
  std::vector<int> rows(mask.height);
  for (int y = 0; y < mask.height; ++y) {
    for (int x = 0; x < mask.width; ++x)
      rows[y] += mask.at(x, y);
  }
  int densest = rows.empty() ? 0 : *std::max_element(rows.begin(), rows.end());
  Body body{-1, -1};
  for (int y = 0; y < mask.height; ++y) {
    if (densest > 0 && 5 * rows[y] >= densest) {
      body.top = body.top < 0 ? y : body.top;
      body.bottom = y + 1;
    }
  }
  return body.top < 0 ? Body{} : body;
}

// Whether the middle of a piece of ink is as dark as its ink: a ring, blurred
// when enlarged, can fill its box as fully as a dot but stays light inside.
bool has_dark_middle(const GreyImage &picture, const Component &piece) {
  int darkest = 255, lightest = 0;
  for (int y = piece.top; y <= piece.bottom; ++y) {
    for (int x = piece.left; x <= piece.right; ++x) {
      darkest = std::min<int>(darkest, picture.at(x, y));
      lightest = std::max<int>(lightest, picture.at(x, y));
    }
  }
  int middle = picture.at((piece.left + piece.right) / 2, (piece.top + piece.bottom) / 2);
  return 2 * middle <= darkest + lightest;
}

// One small, solid, round dot whose middle lies in the middle of the line's
// body: a comma or a full stop sits on the base line, a middle dot halfway
// up. Some fonts centre the full-width comma and full stop too; the stop is
// a ring and the comma has a tail, where the middle dot is solid and round.
bool is_middle_dot(const GreyImage &picture, const Component &dot, const Body &body) {
  if (body.height() <= 0)
    return false;
  double middle = (dot.top + dot.bottom + 1) / 2.0 - body.top;
  bool small = 3 * std::max(dot.width(), dot.height()) <= body.height();
  bool round = 4 * dot.width() >= 3 * dot.height() && 4 * dot.height() >= 3 * dot.width();
  bool solid = 5 * dot.area >= 3 * dot.width() * dot.height() && has_dark_middle(picture, dot);
  return small && round && solid && middle >= 0.3 * body.height() && middle <= 0.62 * body.height();
}

// A small round ring in the lower part of the line (a degree sign is at the
// top): the Chinese full stop, which the recogniser now and then reads as a
// comma. A letter o or a digit 0 stands close to its neighbours.
bool is_full_stop(const GreyImage &picture, const Component &ring, const Body &body) {
  if (body.height() <= 0 || ring.width() < 4 || ring.height() < 4)
    return false;
  double middle = (ring.top + ring.bottom + 1) / 2.0 - body.top;
  return 2 * std::max(ring.width(), ring.height()) <= body.height() &&
         4 * ring.width() >= 3 * ring.height() && 4 * ring.height() >= 3 * ring.width() &&
         !has_dark_middle(picture, ring) && middle >= 0.35 * body.height();
}

bool is_small_dot(const Component &dot, const Body &body) {
  return 3 * std::max(dot.width(), dot.height()) <= body.height() &&
         2 * dot.width() >= dot.height() && 2 * dot.height() >= dot.width();
}

// Two pieces one above the other, with a gap between them, that share their
// columns with nothing else: a plus-minus (a cross over a bar of about its
// width; 土 and 士 are one piece), a colon (two like dots; a semicolon's
// lower piece has a tail) or an exclamation mark (an upright over a dot; an
// i is the other way up).
std::string_view sign_of_pair(const Component &upper, const Component &lower, const Body &body) {
  int middle = (upper.left + upper.right) / 2;
  if (lower.top <= upper.bottom || lower.left > upper.right || lower.right < upper.left)
    return {};
  if (lower.width() >= 3 * lower.height() && upper.height() >= 2 * lower.height() &&
      5 * lower.width() >= 3 * upper.width() && lower.left <= middle && lower.right >= middle)
    return "±";
  if (is_small_dot(upper, body) && is_small_dot(lower, body) &&
      2 * lower.height() <= 3 * upper.height() && 2 * upper.height() <= 3 * lower.height())
    return ":";
  if (upper.height() >= 5 * upper.width() / 2 && 2 * upper.height() >= body.height() &&
      2 * lower.height() <= upper.height() && lower.width() <= 2 * upper.width())
    return "!";
  return {};
}

// The piece's ink in row y of its box: where it starts and ends, and how
// much of that span is ink.
struct RowInk {
  int left = -1, right = -1, count = 0;
  int width() const { return left < 0 ? 0 : right - left + 1; }
};

RowInk row_ink(const Mask &mask, const Component &piece, int y) {
  RowInk row;
  for (int x = piece.left; x <= piece.right; ++x) {
    if (mask.at(x, y)) {
      row.left = row.left < 0 ? x : row.left;
      row.right = x;
      ++row.count;
    }
  }
  return row;
}

// A plus-minus whose bar touches its cross, as blurred small text makes it:
// from the top, an upright alone in the middle, the cross's solid arms, the
// upright alone again, then the solid bar. 土 has the same shape (so only a
// plus read there is taken for one); a plus has no bar, 士 a wide top, a C
// or an e its strokes at the sides.
bool is_plus_over_bar(const Mask &mask, const Component &piece, const Body &body) {
  int w = piece.width();
  // As wide as a digit: a letter t is a narrow cross over a hook.
  if (piece.height() < 5 || 5 * piece.height() < 2 * body.height() || 2 * w < piece.height() ||
      2 * w < body.height())
    return false;
  int middle = piece.left + piece.right;
  auto upright = [&](int y) {
    RowInk row = row_ink(mask, piece, y);
    return row.count > 0 && 5 * row.width() <= 2 * w &&
           5 * std::abs(row.left + row.right - middle) <= 2 * w;
  };
  auto solid = [&](int y) {
    RowInk row = row_ink(mask, piece, y);
    return 5 * row.width() >= 3 * w && 10 * row.count >= 9 * row.width();
  };
  if (!upright(piece.top) || !(solid(piece.bottom) || solid(piece.bottom - 1)))
    return false;
  int y = piece.top;
  while (y < piece.bottom && upright(y))
    ++y; // down the upright
  if (!solid(y))
    return false;
  while (y < piece.bottom && solid(y))
    ++y; // across the arms
  int gap = y;
  while (y < piece.bottom && upright(y))
    ++y; // down the upright again
  return y > gap && y < piece.bottom && (solid(y) || solid(y + 1));
}

// A yen sign: one piece as tall as a digit, open at the top in the middle
// (the two arms of a Y), the arms meeting below the top third, then two
// bars across an upright in the middle, the upright alone between and below
// them (a serif face may stand it on a foot). 羊 and 半 have a bar high up;
// 丫 has no bars.
bool is_yen(const Mask &mask, const Component &piece, const Body &body) {
  int w = piece.width(), h = piece.height();
  if (h < 8 || 5 * h < 3 * body.height() || w > h || 2 * w < h)
    return false;
  int middle = piece.left + piece.right; // twice the middle column
  auto wide = [&](int y) {
    RowInk row = row_ink(mask, piece, y);
    return 5 * row.count >= 3 * w && 5 * row.count >= 4 * row.width();
  };
  auto centred = [&](const RowInk &row) {
    return 10 * std::abs(row.left + row.right - middle) <= 3 * w;
  };
  auto upright = [&](int y) {
    RowInk row = row_ink(mask, piece, y);
    return row.count > 0 && 2 * row.width() <= w && centred(row);
  };
  // A serif face stands the upright on a short foot.
  auto foot = [&](int y) {
    RowInk row = row_ink(mask, piece, y);
    return 10 * row.width() <= 7 * w && centred(row);
  };
  // The arms: the middle of the top quarter is clear.
  for (int y = piece.top; y < piece.top + h / 4; ++y) {
    for (int x = (middle - 1) / 2; x <= (middle + 2) / 2; ++x) {
      if (mask.at(x, y))
        return false;
    }
  }
  int y = piece.top;
  while (y <= piece.bottom && !wide(y))
    ++y;
  if (3 * (y - piece.top) < h)
    return false; // a bar high up, or no bar at all
  int bars = 0;
  while (y <= piece.bottom) {
    if (wide(y)) {
      ++bars;
      while (y <= piece.bottom && wide(y))
        ++y;
    } else if (upright(y) || (bars == 2 && 20 * (piece.bottom - y) < 3 * h && foot(y))) {
      ++y;
    } else {
      return false;
    }
  }
  return bars == 2;
}

// A sign found in the ink, and the column of its middle.
struct Shape {
  std::string_view sign;
  int middle;
  std::string_view only_read_as = {}; // when only one look-alike will do
};

// The pieces whose columns, and a little space either side, hold no other
// ink: a sign standing alone (a part of a character shares its columns with
// the character's other strokes or stands close to them).
std::vector<Component> standing_alone(const std::vector<Component> &pieces, int width) {
  std::vector<int> owner(width, -1);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    for (int x = pieces[i].left; x <= pieces[i].right; ++x)
      owner[x] = owner[x] == -1 ? static_cast<int>(i) : -2;
  }
  std::vector<Component> alone;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    int space = std::max(1, pieces[i].width() / 2);
    bool shared = false;
    for (int x = std::max(0, pieces[i].left - space);
         x <= std::min(width - 1, pieces[i].right + space); ++x)
      shared = shared || (owner[x] != -1 && owner[x] != static_cast<int>(i));
    if (!shared)
      alone.push_back(pieces[i]);
  }
  return alone;
}

// The signs told by their shape in the picture.
std::vector<Shape> shapes_of(const GreyImage &picture, const Mask &mask) {
  Body body = body_of(mask);
  std::vector<Component> pieces = components_of(mask);
  std::vector<Shape> shapes;
  for (const Component &c : standing_alone(pieces, mask.width)) {
    if (is_middle_dot(picture, c, body))
      shapes.push_back({"·", (c.left + c.right + 1) / 2});
    else if (is_full_stop(picture, c, body))
      shapes.push_back({"。", (c.left + c.right + 1) / 2});
  }
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    bool alone = true;
    for (std::size_t k = 0; k < pieces.size() && alone; ++k)
      alone = k == i || pieces[k].right < pieces[i].left || pieces[k].left > pieces[i].right;
    if (alone && is_plus_over_bar(mask, pieces[i], body))
      shapes.push_back({"±", (pieces[i].left + pieces[i].right + 1) / 2, "+"});
    else if (alone && is_yen(mask, pieces[i], body))
      shapes.push_back({"￥", (pieces[i].left + pieces[i].right + 1) / 2});
  }
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    for (std::size_t j = 0; j < pieces.size(); ++j) {
      const Component &upper = pieces[i], &lower = pieces[j];
      std::string_view sign = i == j ? std::string_view() : sign_of_pair(upper, lower, body);
      bool alone = !sign.empty();
      for (int x = std::min(upper.left, lower.left);
           alone && x <= std::max(upper.right, lower.right); ++x) {
        for (std::size_t k = 0; k < pieces.size() && alone; ++k)
          alone = k == i || k == j || x < pieces[k].left || x > pieces[k].right;
      }
      if (alone)
        shapes.push_back({sign, (upper.left + upper.right + 1) / 2});
    }
  }
  return shapes;
}

// The symbol read for a shape: the nearest one read as a look-alike of its
// sign. The recogniser's boxes may lie off by most of a character.
ReadSymbol *read_for(std::vector<ReadSymbol> &symbols, const Shape &shape, int reach) {
  ReadSymbol *nearest = nullptr;
  int best = reach + 1;
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    ReadSymbol &s = symbols[i];
    bool looks = shape.sign == "￥"           ? han_before_digit(symbols, i)
                 : shape.only_read_as.empty() ? read_as(shape.sign, s.text)
                                              : s.text == shape.only_read_as;
    int distance = std::abs((s.left + s.right) / 2 - shape.middle);
    if (looks && distance < best) {
      best = distance;
      nearest = &s;
    }
  }
  return nearest;
}

} // namespace

bool mend_symbol_shapes(const GreyImage &picture, std::vector<ReadSymbol> &symbols) {
  bool yen = false;
  for (std::size_t i = 0; i < symbols.size() && !yen; ++i)
    yen = han_before_digit(symbols, i);
  if (picture.empty() ||
      (!yen && std::none_of(symbols.begin(), symbols.end(),
                            [](const ReadSymbol &s) { return read_as_any(s.text); })))
    return false;
  Mask mask = ink_of(picture, otsu_threshold(picture));
  int reach = body_of(mask).height();
  bool changed = false;
  for (const Shape &shape : shapes_of(picture, mask)) {
    if (ReadSymbol *s = read_for(symbols, shape, reach)) {
      s->text = std::string(shape.sign);
      changed = true;
    }
  }
  return changed;
}

} // namespace ocr_service
