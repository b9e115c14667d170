#pragma once

#include <QTreeView>
#include <functional>

namespace quenvar {
class TTreeNode;
}

namespace quenvar::ui {

// The server tree's view: indent 19, read-only names, the selection kept visible, a right click
// selects the node under it, drags start only from the tree itself. Over the state image of a
// server that failed (or whose login is no sysadmin) the cursor becomes a hand and a click opens
// the problem window instead of starting a drag.
class ServerTreeView : public QTreeView {
    Q_OBJECT
public:
    static constexpr int kIndent = 19;

    explicit ServerTreeView(QWidget* parent = nullptr);

    // Answers whether a node's state image opens the problem window (set by the main window).
    void SetProblemTest(std::function<bool(const TTreeNode*)> hasProblem) {
        hasProblem_ = std::move(hasProblem);
    }

    // True when x (in the tree's coordinates) lies over the state image of a node at level.
    static bool IsOverStateIcon(int x, int level);

    TTreeNode* NodeAt(const QPoint& position) const;
    TTreeNode* SelectedNode() const;
    void SelectNode(const TTreeNode* node);

signals:
    void ProblemImageClicked(TTreeNode* node);
    void NodeDoubleClicked(TTreeNode* node);
    void PopupRequested(TTreeNode* node, const QPoint& globalPosition);
    // A mouse button was pressed or (other than the right one) released over the tree.
    void MouseTouched();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool OverProblemImage(const QPoint& position) const;

    std::function<bool(const TTreeNode*)> hasProblem_;
};

}  // namespace quenvar::ui
