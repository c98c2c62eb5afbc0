#pragma once

#include <cstddef>
#include <string_view>

namespace corvane::protocol {

// Hands out the pieces of a text between separators one at a time, as SplitByChar cuts them, without
// copying: k separators give k + 1 pieces, the empty text one empty piece. The pieces view the text.
class PieceCursor {
  public:
    PieceCursor(std::string_view text, char separator) : text_(text), separator_(separator) {}

    // Takes the next piece; false once every piece has been taken.
    bool Next(std::string_view& piece) {
        if (done_) {
            return false;
        }
        const std::size_t end = text_.find(separator_, start_);
        if (end == std::string_view::npos) {
            piece = text_.substr(start_);
            done_ = true;
        } else {
            piece = text_.substr(start_, end - start_);
            start_ = end + 1;
        }
        return true;
    }

  private:
    std::string_view text_;
    char separator_;
    std::size_t start_ = 0;
    bool done_ = false;
};

}  // namespace corvane::protocol
