#pragma once

#include <QWidget>

namespace quenvar {
class TTreeNode;
}

namespace quenvar::ui {

// The path bar above the right side: the selected node's ancestors from the top level down, each
// with its image and text, separated by arrows.
class PathBar : public QWidget {
    Q_OBJECT
public:
    explicit PathBar(QWidget* parent = nullptr);

    // Draws the path of node (none: an empty bar).
    void DrawSelectedPath(const TTreeNode* node);
    // The texts drawn, top level first (what a user reads).
    QStringList Texts() const { return texts_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize sizeHint() const override;

private:
    struct Step {
        int image;
        QString text;
    };
    QList<Step> steps_;
    QStringList texts_;
};

}  // namespace quenvar::ui
