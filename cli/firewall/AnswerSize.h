#pragma once
// The copy's answers are short stand-ins of the devices' own: a few bytes, never split into fragments.
// Rules that look at how long a packet is, or at its fragments, would judge them unlike the devices'
// real answers (a device's list of folders, split where the link's MTU is smaller), so the verdict on
// such rules is "cannot tell".
#include <QString>

namespace corvane::cli::firewall {

// Why rules (as their tools list them) cannot be judged by the copy's short answers: the first rule
// that matches a packet's length or its fragments and may see UDP; empty when there is none.
QString UnmirroredSize(const QString& rules);

}  // namespace corvane::cli::firewall
