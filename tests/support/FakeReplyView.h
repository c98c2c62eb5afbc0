#pragma once

#include "protocol/PlainReplyView.h"

namespace corvane::testing {

// The window as the record parser sees it, over plain containers.
using FakeReplyView = protocol::PlainReplyView;

}  // namespace corvane::testing
