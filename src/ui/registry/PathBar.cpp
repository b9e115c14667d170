/*
 * Draws the selected node's path as a row of image-and-text steps, root first, with a separator
 * arrow between neighbours. DrawSelectedPath rebuilds the steps from the node's parent chain and
 * asks for a repaint; paintEvent lays them out left to right.
 */
#include "PathBar.h"

#include <QPainter>

#include "engine/servertree/TreeImages.h"
#include "engine/servertree/TreeNode.h"
#include "windows/Icons.h"

namespace quenvar::ui {

namespace {

constexpr int kImageSize = 16;
constexpr int kTextOffset = 20;
// The space after each step's text; the separator is painted kArrowBack pixels back inside it.
constexpr int kStepGap = 42;
constexpr int kArrowBack = 18;

}  // namespace

PathBar::PathBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ImageSelectedPath"));
    setMinimumHeight(kImageSize + 4);
}

QSize PathBar::sizeHint() const { return {757, kImageSize + 4}; }

void PathBar::DrawSelectedPath(const TTreeNode* node) {
    steps_.clear();
    texts_.clear();
    QList<const TTreeNode*> chain;
    // Prepending each parent puts the root first; a null node leaves the bar empty.
    for (const TTreeNode* at = node; at; at = at->Parent())
        chain.prepend(at);
    for (const TTreeNode* at : chain) {
        // Busy animation frames show as the plain "connecting" image.
        const int image = at->ImageIndex >= Icons::kTreeBaseImageCount ? TreeImage::ServerActive
                                                                       : at->ImageIndex;
        steps_.append({image, QString::fromStdString(at->Text)});
        texts_.append(QString::fromStdString(at->Text));
    }
    update();
}

void PathBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int top = (height() - kImageSize) / 2;
    int x = 0;
    for (int i = 0; i < steps_.size(); ++i) {
        const Step& step = steps_[i];
        if (step.image >= 0)
            Icons::Tree(step.image).paint(&painter, QRect(x, top, kImageSize, kImageSize));
        painter.drawText(QRect(x + kTextOffset, 0, width(), height()),
                         Qt::AlignVCenter | Qt::AlignLeft, step.text);
        // Example: text 60 px wide starting at x 0 puts the next step at 102 and the arrow at 84.
        x += fontMetrics().horizontalAdvance(step.text) + kStepGap;
        if (i + 1 < steps_.size())
            Icons::Tree(TreeImage::PathSeparator)
                .paint(&painter, QRect(x - kArrowBack, top, kImageSize, kImageSize));
    }
}

}  // namespace quenvar::ui
