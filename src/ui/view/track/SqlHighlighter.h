#pragma once

#include <QColor>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

namespace quenvar::ui {

// T-SQL colouring for the details window: keywords blue, numbers blue, strings red, comments
// green (block comments may span lines), identifiers navy. Keywords are not bold.
class TSqlHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    static const QColor kKeywordColour;
    static const QColor kNumberColour;
    static const QColor kStringColour;
    static const QColor kCommentColour;
    static const QColor kIdentifierColour;

    explicit TSqlHighlighter(QTextDocument* document);

    static bool IsKeyword(const QString& word);

protected:
    void highlightBlock(const QString& text) override;

private:
    enum BlockState { Normal = 0, InBlockComment = 1 };

    // Each returns the index just past the token that starts at start.
    int BlockCommentFrom(const QString& text, int start);
    int LineCommentFrom(const QString& text, int start);
    int QuotedFrom(const QString& text, int start, QChar close, const QTextCharFormat& format);
    int NumberFrom(const QString& text, int start);
    int WordFrom(const QString& text, int start);

    QTextCharFormat keyword_;
    QTextCharFormat number_;
    QTextCharFormat string_;
    QTextCharFormat comment_;
    QTextCharFormat identifier_;
};

}  // namespace quenvar::ui
