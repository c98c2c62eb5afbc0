#include "ui/GroupBoxCaption.h"

#include <QGroupBox>
#include <QStyle>
#include <QStyleOptionGroupBox>

namespace corvane::ui {

QRect CaptionLine(const QGroupBox& box) {
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = box.title();
    option.textAlignment = box.alignment();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect label =
        box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box);
    return box.fontMetrics().boundingRect(label, Qt::AlignLeft | Qt::AlignTop, box.title());
}

}  // namespace corvane::ui
