#pragma once
// The widgets behind the template's controls, where a plain Qt widget does not behave the way the
// window expects: a list box whose code-made changes stay silent, an edit that refuses characters
// and keeps its own length limit, the up-down control's pair of arrows, and an icon button that
// shows its picture at the top-left corner.

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QValidator>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace tolvik::fw::qt {

// List of text rows, with one row selected or, extended, several. Only the user's own selection
// changes reach `onUserSelectionChange`; the operations below never do, and they leave the rows
// that were selected selected.
class ListBox : public QListWidget {
  public:
    explicit ListBox(QWidget* parent);
    // Shift and Ctrl clicks (and keys) select several rows.
    void setExtendedSelection(bool extended);

    std::function<void()> onUserSelectionChange;
    // Local files dropped on the list, full paths in the order of the drop, and the row they were
    // dropped on (-1 for none).
    std::function<void(std::vector<std::string>, int)> onFilesDropped;

    void setAcceptsFiles(bool accept);
    bool acceptsFiles() const { return acceptsFiles_; }

    int addString(const QString& text);
    int insertString(int index, const QString& text);  // -1 appends; the index used, or -1
    int deleteString(int index);                       // the count left, or -1
    void resetContent();
    int rowCount() const { return count(); }
    QString rowText(int index) const;
    int selectedRow() const;                // the first selected; -1: none
    std::vector<int> selectedRows() const;  // ascending
    void selectRow(int index);              // that row alone; out of range clears the selection

  protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    class Quiet;
    // Puts the selection back on `selected` exactly, after a change of the rows that the view may
    // have answered by selecting another.
    void keepSelectionOn(const QList<QListWidgetItem*>& selected);
    int quiet_ = 0;  // depth of changes made by code
    bool acceptsFiles_ = false;
};

// Refuses a change that inserts a refused character. A change that grows the text past the limit
// (bytes of its UTF-8 form, as the program stores it) keeps only the characters that still fit, and
// is refused when none does. Text set by code is not refused, as with the platform's own edits.
class EditFilter : public QValidator {
  public:
    explicit EditFilter(QObject* parent) : QValidator(parent) {}
    void setDigitsOnly(bool digitsOnly) { digitsOnly_ = digitsOnly; }
    void setRejected(const QString& characters) { rejected_ = characters; }
    void setLimit(int maxBytes) { limit_ = maxBytes; }
    // The text as it stands after each accepted change.
    void setCurrentText(const QString& text) { current_ = text; }
    // While set, every change is the program's own and passes as it is.
    void setCodeChange(bool codeChange) { codeChange_ = codeChange; }
    State validate(QString& input, int& pos) const override;

  private:
    bool refused(QChar c) const;
    bool digitsOnly_ = false;
    QString rejected_;
    int limit_ = 0;  // bytes of UTF-8; 0: none
    QString current_;
    bool codeChange_ = false;
};

class EditControl : public QLineEdit {
  public:
    explicit EditControl(QWidget* parent);
    std::function<void()> onFocusLost;
    EditFilter& filter() { return *filter_; }
    // Text the program sets, which the filter lets through whole.
    void setTextByCode(const QString& text);
    // Where the text is drawn: inside the style's frame and margins, the text margins and the
    // edit's own fixed margins.
    QRect textRoom() const;

  protected:
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // The text gets the whole inside of the style's frame: a style that pads its fields for a
    // taller look than the template's leaves too little room for a line otherwise.
    void takeTheStylesPadding();
    EditFilter* filter_;
};

// Two stacked arrows. The up arrow proposes -1, the down arrow +1 (the control's default range runs
// from 100 at the bottom to 0 at the top), again and again while held; with the focus, the Up and
// Down keys do the same.
class UpDownControl : public QWidget {
  public:
    explicit UpDownControl(QWidget* parent);
    std::function<void(int delta)> onDelta;
    void setArrowKeys(bool enabled) { arrowKeys_ = enabled; }
    QRect upArrowRect() const;
    QRect downArrowRect() const;
    QSize sizeHint() const override { return {16, 24}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    void hideEvent(QHideEvent* event) override;

  private:
    static constexpr int kFirstRepeatMs = 400;
    static constexpr int kRepeatMs = 100;
    enum class Part { None, Up, Down };
    void propose();
    Part pressed_ = Part::None;
    QTimer* repeat_;
    bool arrowKeys_ = false;
};

// A static text that keeps the text it was given whole, and with a middle ellipsis shows what of
// it fits on its one line.
class StaticText : public QLabel {
  public:
    explicit StaticText(QWidget* parent) : QLabel(parent) {}
    void setElideMiddle(bool elide);
    void setFullText(const QString& text);
    const QString& fullText() const { return full_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void showFitting();
    QString full_;
    bool elide_ = false;
};

// A push button that draws its icon at the top-left corner of its face instead of the centre,
// unclipped by the icon's size: a small picture in the corner of a large canvas fits a small button.
class IconButton : public QPushButton {
  public:
    explicit IconButton(QWidget* parent) : QPushButton(parent) {}
    void setIconAtTopLeft(bool topLeft) { topLeft_ = topLeft; }
    // Where the icon's top-left corner goes, in the button's coordinates.
    QPoint iconOrigin() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool topLeft_ = false;
};

}  // namespace tolvik::fw::qt
