#include "framework/qt/controls.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStylePainter>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <utility>

namespace tolvik::fw::qt {

// Marks a change made by code, so the selection signals it causes are not taken for the user's.
class ListBox::Quiet {
  public:
    explicit Quiet(ListBox& list) : list_(list) { ++list_.quiet_; }
    ~Quiet() { --list_.quiet_; }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

  private:
    ListBox& list_;
};

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setSortingEnabled(false);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (quiet_ == 0 && onUserSelectionChange) {
            onUserSelectionChange();
        }
    });
}

void ListBox::setAcceptsFiles(bool accept) {
    acceptsFiles_ = accept;
    setAcceptDrops(accept);
    viewport()->setAcceptDrops(accept);
}

int ListBox::addString(const QString& text) {
    return insertString(-1, text);
}

int ListBox::insertString(int index, const QString& text) {
    if (index < -1 || index > count()) {
        return -1;
    }
    const int row = index == -1 ? count() : index;
    Quiet quiet(*this);
    const QList<QListWidgetItem*> selected = selectedItems();
    insertItem(row, text);
    keepSelectionOn(selected);
    return row;
}

int ListBox::deleteString(int index) {
    if (index < 0 || index >= count()) {
        return -1;
    }
    Quiet quiet(*this);
    QList<QListWidgetItem*> selected = selectedItems();
    QListWidgetItem* removed = takeItem(index);
    // The view would move the selection to a neighbour of a removed selected row; the list has
    // only the rows that stay selected then.
    selected.removeAll(removed);
    keepSelectionOn(selected);
    delete removed;
    return count();
}

void ListBox::keepSelectionOn(const QList<QListWidgetItem*>& selected) {
    QList<QListWidgetItem*> now = selectedItems();
    const auto sameSet = [&] {
        if (now.size() != selected.size()) {
            return false;
        }
        return std::all_of(selected.begin(), selected.end(),
                           [&](QListWidgetItem* item) { return now.contains(item); });
    };
    if (sameSet()) {
        return;
    }
    clearSelection();
    for (QListWidgetItem* item : selected) {
        item->setSelected(true);
    }
    if (!selected.isEmpty() && !selected.contains(currentItem())) {
        setCurrentItem(selected.first(), QItemSelectionModel::NoUpdate);
    }
}

void ListBox::resetContent() {
    Quiet quiet(*this);
    clear();
}

QString ListBox::rowText(int index) const {
    const QListWidgetItem* row = item(index);
    return row != nullptr ? row->text() : QString();
}

int ListBox::selectedRow() const {
    const std::vector<int> rows = selectedRows();
    return rows.empty() ? -1 : rows.front();
}

std::vector<int> ListBox::selectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedIndexes()) {
        rows.push_back(index.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ListBox::setExtendedSelection(bool extended) {
    setSelectionMode(extended ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void ListBox::selectRow(int index) {
    Quiet quiet(*this);
    if (index < 0 || index >= count()) {
        clearSelection();
        return;
    }
    setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    scrollToItem(item(index));
}

QItemSelectionModel::SelectionFlags ListBox::selectionCommand(const QModelIndex& index,
                                                              const QEvent* event) const {
    // The user can move the selection, or with several rows change it, but never take it away: a
    // click beside the rows or a Ctrl+click on the only selected row leaves it where it is.
    if (!index.isValid()) {
        return QItemSelectionModel::NoUpdate;
    }
    const QItemSelectionModel::SelectionFlags command = QListWidget::selectionCommand(index, event);
    if (command == QItemSelectionModel::NoUpdate) {
        return command;
    }
    if (selectionMode() != QAbstractItemView::ExtendedSelection) {
        return QItemSelectionModel::ClearAndSelect;
    }
    const bool takesTheLastAway = (command & QItemSelectionModel::Toggle) &&
                                  selectionModel()->isSelected(index) &&
                                  selectionModel()->selectedIndexes().size() == 1;
    return takesTheLastAway ? QItemSelectionModel::NoUpdate : command;
}

namespace {

std::vector<std::string> localPaths(const QMimeData* mime) {
    std::vector<std::string> paths;
    if (mime == nullptr || !mime->hasUrls()) {
        return paths;
    }
    for (const QUrl& url : mime->urls()) {
        if (!url.isLocalFile()) {
            continue;
        }
        // A file name need not be UTF-8: the URL carries its bytes percent-encoded, and decoding them
        // as text would put U+FFFD in place of each byte that is not, naming no file. A path on
        // another host is named as the toolkit names it.
        if (url.host().isEmpty()) {
            paths.push_back(
                QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString());
        } else {
            paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
        }
    }
    return paths;
}

}  // namespace

void ListBox::dragEnterEvent(QDragEnterEvent* event) {
    if (acceptsFiles_ && !localPaths(event->mimeData()).empty()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void ListBox::dragMoveEvent(QDragMoveEvent* event) {
    if (acceptsFiles_ && !localPaths(event->mimeData()).empty()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void ListBox::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths =
        acceptsFiles_ ? localPaths(event->mimeData()) : std::vector<std::string>{};
    if (paths.empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (onFilesDropped) {
        const QModelIndex at = indexAt(event->position().toPoint());
        onFilesDropped(std::move(paths), at.isValid() ? at.row() : -1);
    }
}

QValidator::State EditFilter::validate(QString& input, int& pos) const {
    if (codeChange_) {
        return Acceptable;
    }
    // Only what this change inserted is checked: the common head and tail of the old and new text
    // were there before, whoever put them there.
    const qsizetype shorter = std::min(input.size(), current_.size());
    qsizetype head = 0;
    while (head < shorter && input[head] == current_[head]) {
        ++head;
    }
    qsizetype tail = 0;
    while (tail < shorter - head && input[input.size() - 1 - tail] == current_[current_.size() - 1 - tail]) {
        ++tail;
    }
    // The inserted part is whole characters: never the half of a surrogate pair.
    if (head > 0 && input[head - 1].isHighSurrogate()) {
        --head;
    }
    if (tail > 0 && input[input.size() - tail].isLowSurrogate()) {
        --tail;
    }
    const QString inserted = input.mid(head, input.size() - tail - head);
    for (QChar c : inserted) {
        if (refused(c)) {
            return Invalid;
        }
    }
    if (limit_ <= 0) {
        return Acceptable;
    }
    const qsizetype bytes = input.toUtf8().size();
    if (bytes <= limit_ || bytes <= current_.toUtf8().size()) {
        return Acceptable;
    }
    // A paste keeps the characters that fit; a key that does not fit is refused.
    qsizetype room = limit_ - (bytes - inserted.toUtf8().size());
    qsizetype kept = 0;
    while (kept < inserted.size()) {
        const qsizetype width = inserted[kept].isHighSurrogate() && kept + 1 < inserted.size() ? 2 : 1;
        const qsizetype size = inserted.mid(kept, width).toUtf8().size();
        if (size > room) {
            break;
        }
        room -= size;
        kept += width;
    }
    if (kept == 0) {
        return Invalid;
    }
    input = input.left(head) + inserted.left(kept) + input.right(tail);
    pos = static_cast<int>(head + kept);
    return Acceptable;
}

bool EditFilter::refused(QChar c) const {
    if (digitsOnly_ && !(c >= u'0' && c <= u'9')) {
        return true;
    }
    return rejected_.contains(c);
}

EditControl::EditControl(QWidget* parent) : QLineEdit(parent), filter_(new EditFilter(this)) {
    setValidator(filter_);
    connect(this, &QLineEdit::textChanged, this,
            [this](const QString& text) { filter_->setCurrentText(text); });
}

void EditControl::setTextByCode(const QString& text) {
    filter_->setCodeChange(true);
    setText(text);
    filter_->setCodeChange(false);
}

QRect EditControl::textRoom() const {
    QStyleOptionFrame option;
    initStyleOption(&option);
    // QLineEdit keeps 2 pixels at the sides and 1 above and below inside the style's rectangle.
    return style()
        ->subElementRect(QStyle::SE_LineEditContents, &option, this)
        .marginsRemoved(textMargins())
        .adjusted(2, 1, -2, -1);
}

void EditControl::takeTheStylesPadding() {
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const int frame = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this) : 0;
    const QRect inside = rect().adjusted(frame, frame, -frame, -frame);
    // Margins measured from the style's contents rectangle: negative ones widen it to the frame.
    setTextMargins(inside.left() - contents.left(), inside.top() - contents.top(),
                   contents.right() - inside.right(), contents.bottom() - inside.bottom());
}

void EditControl::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    takeTheStylesPadding();
}

void EditControl::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::StyleChange) {
        takeTheStylesPadding();
    }
}

void EditControl::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Delivered while the focus moves, so it runs before whatever took the focus reacts. The edit's
    // own context menu borrows the focus only for a moment and gives it back.
    if (onFocusLost && event->reason() != Qt::PopupFocusReason) {
        onFocusLost();
    }
}

UpDownControl::UpDownControl(QWidget* parent) : QWidget(parent), repeat_(new QTimer(this)) {
    // A click on an arrow leaves the focus where it was; only code gives the control the focus
    // (after a move, so the arrow keys go on moving the row). It is no Tab stop.
    setFocusPolicy(Qt::NoFocus);
    // An arrow held down goes on proposing, after a pause, as the platform's does.
    connect(repeat_, &QTimer::timeout, this, [this] {
        // A box opened by the handler takes the mouse, and the release with it.
        if (!isActiveWindow()) {
            repeat_->stop();
            pressed_ = Part::None;
            update();
            return;
        }
        repeat_->setInterval(kRepeatMs);
        propose();
    });
}

void UpDownControl::propose() {
    if (pressed_ != Part::None && onDelta) {
        onDelta(pressed_ == Part::Up ? -1 : 1);
    }
}

QRect UpDownControl::upArrowRect() const {
    return QRect(0, 0, width(), height() / 2);
}

QRect UpDownControl::downArrowRect() const {
    return QRect(0, height() / 2, width(), height() - height() / 2);
}

void UpDownControl::paintEvent(QPaintEvent* /*event*/) {
    QStylePainter painter(this);
    const auto drawHalf = [&](const QRect& rect, bool sunken, QStyle::PrimitiveElement arrow) {
        QStyleOptionButton button;
        button.initFrom(this);
        button.rect = rect;
        button.state |= sunken ? QStyle::State_Sunken : QStyle::State_Raised;
        painter.drawControl(QStyle::CE_PushButtonBevel, button);
        QStyleOption arrowOption;
        arrowOption.initFrom(this);
        const int inset = std::max(1, std::min(rect.width(), rect.height()) / 5);
        arrowOption.rect = rect.adjusted(inset, inset, -inset, -inset);
        painter.drawPrimitive(arrow, arrowOption);
    };
    drawHalf(upArrowRect(), pressed_ == Part::Up, QStyle::PE_IndicatorArrowUp);
    drawHalf(downArrowRect(), pressed_ == Part::Down, QStyle::PE_IndicatorArrowDown);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(1, 1, -1, -1);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

void UpDownControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    pressed_ = upArrowRect().contains(at) ? Part::Up : downArrowRect().contains(at) ? Part::Down : Part::None;
    update();
    // The proposal goes out on the press, as the platform's arrows do.
    if (pressed_ != Part::None) {
        repeat_->start(kFirstRepeatMs);
        propose();
    }
}

void UpDownControl::mouseReleaseEvent(QMouseEvent* event) {
    repeat_->stop();
    pressed_ = Part::None;
    update();
    QWidget::mouseReleaseEvent(event);
}

void UpDownControl::hideEvent(QHideEvent* event) {
    // A window that goes away mid-press never sends the release.
    repeat_->stop();
    pressed_ = Part::None;
    QWidget::hideEvent(event);
}

void UpDownControl::keyPressEvent(QKeyEvent* event) {
    if (arrowKeys_ && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        if (onDelta) {
            onDelta(event->key() == Qt::Key_Up ? -1 : 1);
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

void StaticText::setElideMiddle(bool elide) {
    elide_ = elide;
    // One line: the part that does not fit goes, instead of wrapping out of sight.
    setWordWrap(!elide);
    showFitting();
}

void StaticText::setFullText(const QString& text) {
    full_ = text;
    showFitting();
}

void StaticText::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    showFitting();
}

void StaticText::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        showFitting();
    }
}

void StaticText::showFitting() {
    const QString shown =
        elide_ ? fontMetrics().elidedText(full_, Qt::ElideMiddle, contentsRect().width()) : full_;
    if (shown != text()) {
        setText(shown);
    }
}

QPoint IconButton::iconOrigin() const {
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    return {frame + 1, frame + 1};
}

void IconButton::paintEvent(QPaintEvent* event) {
    if (!topLeft_ || icon().isNull()) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    const QPixmap picture = icon().pixmap(iconSize(), devicePixelRatio(), mode);
    QPoint origin = iconOrigin();
    if (isDown()) {
        origin += QPoint(1, 1);
    }
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    painter.setClipRect(rect().adjusted(frame, frame, -frame, -frame));
    // The pictures are drawn for a light face (a dark red cross): on a dark one they get an
    // outline in the face's text colour, which stands out from it as text does.
    if (palette().color(QPalette::Button).lightness() < 128) {
        QPixmap outline(picture.size());
        outline.setDevicePixelRatio(picture.devicePixelRatio());
        outline.fill(Qt::transparent);
        QPainter shape(&outline);
        shape.drawPixmap(0, 0, picture);
        shape.setCompositionMode(QPainter::CompositionMode_SourceIn);
        shape.fillRect(outline.rect(), palette().color(QPalette::ButtonText));
        shape.end();
        for (const QPoint step : {QPoint(-1, -1), QPoint(0, -1), QPoint(1, -1), QPoint(-1, 0), QPoint(1, 0),
                                  QPoint(-1, 1), QPoint(0, 1), QPoint(1, 1)}) {
            painter.drawPixmap(origin + step, outline);
        }
    }
    painter.drawPixmap(origin, picture);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(frame + 1, frame + 1, -frame - 1, -frame - 1);
        painter.setClipping(false);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

}  // namespace tolvik::fw::qt
