// The in-place editor and the start and end of an in-place text edit.
#include "editor/TEdit.h"

#include "document/CCASEDoc.h"
#include "drawables/FontFaceTable.h"
#include "drawables/Link.h"
#include "drawables/Model.h"
#include "drawables/Place.h"
#include "editor/operations/ViewEdits.h"
#include "platform/PainterDC.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTextOption>

#include <algorithm>

namespace qm {

// Any alignment other than 0 or 2 centres the text, not only 1. The editor starts hidden at 10 by
// 10 pixels, and every change of text refits it. Until PlaceOver gives it a start rectangle,
// FitToText leaves that size alone.
TEdit::TEdit(int alignment, QWidget* parent) : QPlainTextEdit(parent), alignment_(alignment) {
    setObjectName("TEdit");
    setAccessibleName("Label");
    setFrameShape(QFrame::Box);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(alignment == 0   ? Qt::AlignLeft
                        : alignment == 2 ? Qt::AlignRight
                                         : Qt::AlignHCenter);
    document()->setDefaultTextOption(option);
    // The label's frame is blue while it is edited.
    setStyleSheet("TEdit, QPlainTextEdit { border: 1px solid rgb(0, 0, 255); }");
    setGeometry(0, 0, 10, 10);
    connect(this, &QPlainTextEdit::textChanged, this, &TEdit::FitToText);
    hide();
}

void TEdit::PlaceOver(const QRect& rect) {
    // The start rectangle is the floor of every later fit. The geometry is set to it first, so the
    // fit that follows compares its result against this rectangle.
    start_ = rect;
    setGeometry(rect);
    FitToText();
}

void TEdit::FitToText() {
    // Before any PlaceOver, or with a start rectangle of zero width or height, the editor keeps
    // whatever geometry it has.
    if (start_.isEmpty())
        return;
    const QFontMetrics metrics(font());
    int widest = 0;
    int lines = 0;
    // Splitting an empty text still gives one empty piece, so an empty label counts as one line of
    // width 0.
    for (const QString& line : toPlainText().split('\n')) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
        ++lines;
    }
    // The frame, the document's margins and the caret.
    const int chrome = 2 * (frameWidth() + int(document()->documentMargin())) + 2;
    // The widest line plus the chrome plus one average character of room. Example: widest 100,
    // chrome 12, average 7 gives 119, which replaces a start width of 80.
    const int width = std::max(start_.width(), widest + chrome + metrics.averageCharWidth());
    const int height =
        std::max(start_.height(), std::max(1, lines) * metrics.lineSpacing() + chrome);
    // The grown rectangle keeps the start's top-left, so left-aligned text grows rightwards. Right
    // alignment pins the right edge. Centred text shifts left by half the growth. Example: start
    // left 50 and width 80, new width 120: left becomes 50 - 20 = 30.
    QRect grown(start_.topLeft(), QSize(width, height));
    if (alignment_ == 2)
        grown.moveRight(start_.right());
    else if (alignment_ != 0)
        grown.moveLeft(start_.left() - (width - start_.width()) / 2);
    if (grown != geometry())
        setGeometry(grown);
}

void TEdit::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // Enter ends the edit, as in a name field; a label of several lines
    // takes its breaks with Ctrl+Enter.
    if ((event->modifiers() & Qt::ControlModifier) != 0 || !finished) {
        // Inserting through the cursor replaces any selection and emits textChanged, which refits
        // the editor.
        textCursor().insertText(QStringLiteral("\n"));
        return;
    }
    event->accept();
    finished();
}

void TEdit::SetLooks(const Looks& looks, double zoom) {
    // The shared second work font of the face table is changed in place. If it yields no log font,
    // the widget keeps the font it had.
    CFont& font = FontFaces().SecondWorkFont();
    FontFaces().UpdateFont(font, looks, zoom);
    LogFont log;
    if (font.GetLogFont(&log))
        setFont(FontFromLogFont(log));
    update();
}

std::string TEdit::SelectedText() const {
    // Paragraph separators become new lines, as the label stores them.
    QString text = textCursor().selectedText();
    text.replace(QChar::ParagraphSeparator, '\n');
    return text.toStdString();
}

void TEdit::ReplaceSelection(const std::string& text) {
    // An empty text deletes the selection; with nothing selected, the text goes in at the caret.
    textCursor().insertText(QString::fromStdString(text));
}

namespace {

void StartEdit(Drawable& drawable, TEdit& edit, const std::string& text, CRect rect, int scrollX,
               int scrollY, double zoom) {
    (void)drawable;
    // Setting the text already refits the editor against the previous edit's start rectangle;
    // PlaceOver below replaces it.
    edit.setPlainText(QString::fromStdString(text));
    // Model to viewport: scale by the zoom, then subtract the scroll. Example: left 100 at zoom
    // 1.5 with scrollX 30 gives 150 - 30 = 120.
    const int left = static_cast<int>(rect.left * zoom) - scrollX;
    const int top = static_cast<int>(rect.top * zoom) - scrollY;
    // The editor is at least 24 pixels wide and at least one font line plus 6 pixels high, however
    // small the label is at this zoom.
    const int width = std::max(static_cast<int>(rect.Width() * zoom), 24);
    const int height =
        std::max(static_cast<int>(rect.Height() * zoom), edit.fontMetrics().height() + 6);
    // The blue frame lies about the label, one unit outside it.
    edit.PlaceOver(QRect(left - 1, top - 1, width + 2, height + 2));
    QTextCursor cursor = edit.textCursor();
    const int length = static_cast<int>(edit.toPlainText().size());
    // A one-character text is selected whole, so that typing replaces it;
    // else the caret stands at the end.
    cursor.setPosition(length == 1 ? 0 : length);
    if (length == 1)
        cursor.setPosition(1, QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
    // Cleared after the text is set, so only what is typed afterwards counts as a change when the
    // edit ends.
    edit.SetModified(false);
    edit.show();
    edit.raise();
    // The editor is raised above its sibling widgets and given the focus, so key presses reach it
    // at once.
    edit.setFocus();
}

} // namespace

ModelObject* EditDrawableText(CCASEDoc& document, Model& model, Drawable& drawable, TEdit& edit,
                              int scrollX, int scrollY, double zoom, bool begin) {
    CRect rect;
    // Also fills rect. A null text means the drawable has nothing to edit: neither starting nor
    // ending does anything, and the editor is not hidden.
    std::string* text = drawable.GetEditableText(rect);
    if (text == nullptr)
        return nullptr;
    if (begin) {
        StartEdit(drawable, edit, *text, rect, scrollX, scrollY, zoom);
        // Starting never changes the model, so it returns null.
        return nullptr;
    }
    ModelObject* changed = nullptr;
    std::string newText = edit.toPlainText().toStdString();
    // Both tests are needed: typing that ends on the original text leaves the document modified
    // but records nothing.
    if (edit.IsModified() && newText != *text) {
        edit.SetModified(false);
        changed = EndTextEdit(document, model, drawable, *text, newText);
    }
    // Every end path clears the flag and hides the editor, whether or not anything was recorded.
    edit.SetModified(false);
    edit.hide();
    return changed;
}

} // namespace qm
