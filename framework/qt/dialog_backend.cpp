// The Qt window of a dialog: built from its template, its controls reached by id.

#include "framework/qt/dialog_backend.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionButton>
#include <QTextLayout>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "framework/qt/controls.h"

static void initTolvikIcons() {
    // Outside any namespace, as the resource initialiser must be.
    Q_INIT_RESOURCE(icons);
}

namespace tolvik::fw {

void ensureResources() {
    static const bool loaded = [] {
        initTolvikIcons();
        return true;
    }();
    (void)loaded;
}

QIcon iconFor(int iconId) {
    ensureResources();
    const QString path = QStringLiteral(":/icons/%1").arg(iconId);
    if (!QFile::exists(path)) {
        return {};
    }
    return QIcon(path);
}

namespace qt {

// The painting context of one paint event.
class WindowPaintContext : public PaintContext {
  public:
    WindowPaintContext(QWidget& window, QPainter& painter) : window_(window), painter_(painter) {}
    bool isIconic() const override { return window_.isMinimized(); }
    int clientWidth() const override { return window_.width(); }
    int clientHeight() const override { return window_.height(); }
    int iconWidth() const override { return 32; }
    int iconHeight() const override { return 32; }
    void eraseIconBackground() override { painter_.fillRect(window_.rect(), window_.palette().window()); }
    void drawIcon(int x, int y, int iconId) override { iconFor(iconId).paint(&painter_, x, y, 32, 32); }
    // The window's background is filled by the toolkit before the paint event; nothing more to draw.
    void defaultPaint() override {}

  private:
    QWidget& window_;
    QPainter& painter_;
};

// The top-level window. It never closes or rejects by itself: the caption's close button, Enter
// and Escape become messages, and the framework decides.
class DialogWindow : public QDialog {
  public:
    explicit DialogWindow(QtDialogBackend& backend) : backend_(backend) {}

    void reject() override { backend_.deliverCommand(IDCANCEL, BN_CLICKED); }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QDialog::resizeEvent(event);
        backend_.followResize();
    }

    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        MessageEvent close;
        close.message = Message::Close;
        backend_.deliver(close);
    }

    void keyPressEvent(QKeyEvent* event) override {
        // Keys the focused control did not take arrive here.
        switch (event->key()) {
            case Qt::Key_Escape:
                event->accept();
                backend_.deliverCommand(IDCANCEL, BN_CLICKED);
                return;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) {
                    break;
                }
                event->accept();
                if (auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
                    button != nullptr && button->window() == this) {
                    button->click();
                } else {
                    backend_.deliverCommand(IDOK, BN_CLICKED);
                }
                return;
            default:
                break;
        }
        QWidget::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        WindowPaintContext context(*this, painter);
        MessageEvent paint;
        paint.message = Message::Paint;
        paint.paint = &context;
        backend_.deliver(paint);
    }

  private:
    QtDialogBackend& backend_;
};

using res::ControlKind;

namespace {

// The framework's key code (the Windows virtual-key code) of a Qt key; 0 for one it has none for.
int frameworkKey(int key) {
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) {
        return key;  // the same codes
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
        return kKeyF1 + (key - Qt::Key_F1);
    }
    switch (key) {
        case Qt::Key_Delete:
            return kKeyDelete;
        case Qt::Key_Up:
            return kKeyUp;
        case Qt::Key_Down:
            return kKeyDown;
        default:
            return 0;
    }
}

unsigned frameworkModifiers(Qt::KeyboardModifiers modifiers) {
    unsigned held = 0;
    if (modifiers & Qt::ControlModifier) {
        held |= kModControl;
    }
    if (modifiers & Qt::ShiftModifier) {
        held |= kModShift;
    }
    if (modifiers & Qt::AltModifier) {
        held |= kModAlt;
    }
    return held;
}

// Hands the keys pressed in the controls to the window's accelerators before the control sees them.
class KeyFilter : public QObject {
  public:
    KeyFilter(QtDialogBackend& backend, QObject* parent) : QObject(parent), backend_(backend) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && backend_.takeKey(*static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    QtDialogBackend& backend_;
};

PixelRect toPixelRect(const QRect& rect) {
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

QString toQt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toUtf8(const QString& text) {
    return text.toStdString();
}

Qt::Alignment staticAlignment(uint32_t styles) {
    // Static texts start at the top and wrap, as the platform's do.
    if (styles & res::kAlignRight) {
        return Qt::AlignRight | Qt::AlignTop;
    }
    if (styles & res::kAlignCenter) {
        return Qt::AlignHCenter | Qt::AlignTop;
    }
    return Qt::AlignLeft | Qt::AlignTop;
}

Qt::FocusPolicy focusPolicy(const res::ControlTemplate& control) {
    return (control.styles & res::kTabStop) ? Qt::StrongFocus : Qt::ClickFocus;
}

}  // namespace

QtDialogBackend::QtDialogBackend(CDialog& owner, const res::DialogTemplate& dialogTemplate)
    : DialogBackend(owner), template_(dialogTemplate), window_(new DialogWindow(*this)) {
    ensureResources();
    build();
}

QtDialogBackend::~QtDialogBackend() {
    stopDelivery();
    if (loop_ != nullptr) {
        loop_->quit();
    }
    delete window_;
}

QDialog* QtDialogBackend::window() const {
    return window_;
}

void QtDialogBackend::build() {
    const QFont font = dialogFont(std::string(template_.fontName).c_str(), template_.fontPointSize);
    window_->setFont(font);
    units_ = dialogBaseUnits(font);

    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (!template_.resizable) {
        flags |= Qt::MSWindowsFixedSizeDialogHint;
    }
    window_->setWindowFlags(flags);
    window_->setSizeGripEnabled(false);
    window_->setWindowTitle(toQt(template_.caption));
    const QRect client = dialogRectToPixels(units_, 0, 0, template_.cx, template_.cy);
    templateSize_ = client.size();
    if (template_.resizable) {
        window_->setMinimumSize(templateSize_);
        window_->resize(templateSize_);
    } else {
        window_->setFixedSize(templateSize_);
    }
    keyFilter_ = new KeyFilter(*this, window_);

    QWidget* previousStop = nullptr;
    for (const res::ControlTemplate& control : template_.controls) {
        QWidget* widget = makeControl(control);
        const QRect rect = dialogRectToPixels(units_, control.x, control.y, control.cx, control.cy);
        widget->setGeometry(rect);
        widget->setProperty("controlId", control.id);
        widget->installEventFilter(keyFilter_);
        ordered_.push_back(widget);
        laidOut_.push_back(toPixelRect(rect));
        if (control.id != -1 && !byId_.contains(control.id)) {
            byId_.emplace(control.id, widget);
        }
        if (widget->focusPolicy() & Qt::TabFocus) {
            if (previousStop != nullptr) {
                QWidget::setTabOrder(previousStop, widget);
            }
            previousStop = widget;
        }
    }
    // Frames lie under the controls they frame, whatever their place in the template.
    for (size_t i = 0; i < ordered_.size(); ++i) {
        if (template_.controls[i].kind == ControlKind::GroupBox) {
            ordered_[i]->lower();
        }
        if (auto* button = qobject_cast<QAbstractButton*>(ordered_[i])) {
            fitCaption(*button, window_->font());
        }
    }
}

QWidget* QtDialogBackend::makeControl(const res::ControlTemplate& control) {
    switch (control.kind) {
        case ControlKind::ListBox:
            return makeListBox(control);
        case ControlKind::PushButton:
            return makePushButton(control);
        case ControlKind::CheckBox:
            return makeCheckBox(control);
        case ControlKind::Edit:
            return makeEdit(control);
        case ControlKind::Static:
            return makeStatic(control);
        case ControlKind::GroupBox:
            return makeGroupBox(control);
        case ControlKind::UpDown:
            return makeUpDown(control);
    }
    return new QWidget(window_);
}

QWidget* QtDialogBackend::makeListBox(const res::ControlTemplate& control) {
    const int id = control.id;
    auto* list = new ListBox(window_);
    list->setFocusPolicy(focusPolicy(control));
    list->setFrameShape((control.styles & res::kBorder) ? QFrame::StyledPanel : QFrame::NoFrame);
    list->setVerticalScrollBarPolicy((control.styles & res::kVScroll) ? Qt::ScrollBarAsNeeded
                                                                      : Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setAcceptsFiles((control.styles & res::kAcceptFiles) != 0);
    list->setExtendedSelection((control.styles & res::kExtendedSelection) != 0);
    if (control.styles & res::kNotify) {
        list->onUserSelectionChange = [this, id] { deliverCommand(id, LBN_SELCHANGE); };
    }
    // Handled once the drop is over, so the drag source is not held up while the files are read.
    list->onFilesDropped = [this, id](std::vector<std::string> paths, int row) {
        post([this, id, row, paths = std::move(paths)]() mutable {
            DropInfo drop{id, std::move(paths), row};
            MessageEvent event;
            event.message = Message::DropFiles;
            event.controlId = id;
            event.drop = &drop;
            deliver(event);
        });
    };
    return list;
}

QWidget* QtDialogBackend::makePushButton(const res::ControlTemplate& control) {
    const int id = control.id;
    auto* button = new IconButton(window_);
    button->setText(toQt(control.text));
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setFocusPolicy(focusPolicy(control));
    button->setIconAtTopLeft((control.styles & res::kContentLeftTop) != 0);
    QObject::connect(button, &QPushButton::clicked, window_, [this, id] { deliverCommand(id, BN_CLICKED); });
    return button;
}

QWidget* QtDialogBackend::makeCheckBox(const res::ControlTemplate& control) {
    const int id = control.id;
    auto* box = new QCheckBox(toQt(control.text), window_);
    box->setFocusPolicy(focusPolicy(control));
    if (control.styles & res::kLeftText) {
        box->setLayoutDirection(Qt::RightToLeft);
    }
    QObject::connect(box, &QCheckBox::clicked, window_, [this, id] { deliverCommand(id, BN_CLICKED); });
    return box;
}

QWidget* QtDialogBackend::makeEdit(const res::ControlTemplate& control) {
    const int id = control.id;
    auto* edit = new EditControl(window_);
    edit->setTextByCode(toQt(control.text));
    edit->setFocusPolicy(focusPolicy(control));
    edit->setFrame((control.styles & res::kBorder) != 0);
    edit->filter().setDigitsOnly((control.styles & res::kNumber) != 0);
    edit->onFocusLost = [this, id] { deliverCommand(id, EN_KILLFOCUS); };
    return edit;
}

QWidget* QtDialogBackend::makeStatic(const res::ControlTemplate& control) {
    auto* label = new StaticText(window_);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(staticAlignment(control.styles));
    label->setWordWrap(true);
    label->setElideMiddle((control.styles & res::kEllipsisMiddle) != 0);
    label->setFullText(toQt(control.text));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QWidget* QtDialogBackend::makeGroupBox(const res::ControlTemplate& control) {
    auto* group = new QGroupBox(toQt(control.text), window_);
    group->setFocusPolicy(Qt::NoFocus);
    group->setAttribute(Qt::WA_TransparentForMouseEvents);
    return group;
}

QWidget* QtDialogBackend::makeUpDown(const res::ControlTemplate& control) {
    const int id = control.id;
    auto* upDown = new UpDownControl(window_);
    upDown->setArrowKeys((control.styles & res::kArrowKeys) != 0);
    if (control.styles & res::kTabStop) {
        upDown->setFocusPolicy(Qt::StrongFocus);
    }
    upDown->onDelta = [this, id](int delta) {
        MessageEvent event;
        event.message = Message::Notify;
        event.code = UDN_DELTAPOS;
        event.controlId = id;
        event.delta = delta;
        deliver(event);
    };
    return upDown;
}

QWidget* QtDialogBackend::control(int id) const {
    const auto found = byId_.find(id);
    return found != byId_.end() ? found->second : nullptr;
}

QWidget* QtDialogBackend::controlAt(size_t templateIndex) const {
    return templateIndex < ordered_.size() ? ordered_[templateIndex] : nullptr;
}

int QtDialogBackend::controlId(const QWidget* widget) const {
    for (const QWidget* w = widget; w != nullptr && w != window_; w = w->parentWidget()) {
        for (const auto& [id, control] : byId_) {
            if (control == w) {
                return id;
            }
        }
    }
    return 0;
}

ListBox* QtDialogBackend::listBox(int id) const {
    return dynamic_cast<ListBox*>(control(id));
}

EditControl* QtDialogBackend::edit(int id) const {
    return dynamic_cast<EditControl*>(control(id));
}

void QtDialogBackend::show(int focusId) {
    // With its platform window made, the frame is known where the platform can tell it beforehand.
    window_->winId();
    if (QScreen* screen = window_->screen(); screen != nullptr) {
        QRect frame = window_->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window_->move(frame.topLeft());
    }
    if (QWidget* target = control(focusId); target != nullptr) {
        target->setFocus(Qt::OtherFocusReason);
    }
    window_->show();
    window_->activateWindow();
}

void QtDialogBackend::hide() {
    window_->hide();
}

void QtDialogBackend::runModal() {
    if (quitRequested_) {
        return;
    }
    QEventLoop loop;
    loop_ = &loop;
    loop.exec(QEventLoop::DialogExec);
    loop_ = nullptr;
}

void QtDialogBackend::quitModal() {
    quitRequested_ = true;
    if (loop_ != nullptr) {
        loop_->quit();
    }
}

void QtDialogBackend::post(std::function<void()> task) {
    // Queued on the window: a window deleted first takes the call with it.
    QMetaObject::invokeMethod(window_, std::move(task), Qt::QueuedConnection);
}

void QtDialogBackend::setCaption(const std::string& caption) {
    window_->setWindowTitle(toQt(caption));
}

std::string QtDialogBackend::caption() const {
    return toUtf8(window_->windowTitle());
}

void QtDialogBackend::setIcon(int iconId) {
    window_->setWindowIcon(iconFor(iconId));
}

namespace {

// The height of one line of `text` as the toolkit lays it out in `font`, with the fonts it falls
// back to for glyphs `font` lacks.
qreal lineHeight(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    return line.height();
}

// The dialog's font at the largest size, going down in half points (or pixels) no further than
// `smallest` of its own size, at which `fits` holds; the smallest tried when none does.
template <typename Fits>
QFont largestFontThat(const QFont& dialogFont, qreal smallest, const Fits& fits) {
    QFont font = dialogFont;
    const bool points = font.pointSizeF() > 0;
    qreal size = points ? font.pointSizeF() : font.pixelSize();
    const qreal step = points ? 0.5 : 1;
    const qreal floor = size * smallest;
    while (!fits(font) && size - step >= floor) {
        size -= step;
        if (points) {
            font.setPointSizeF(size);
        } else {
            font.setPixelSize(static_cast<int>(size));
        }
    }
    return font;
}

// A static text is one line of the dialog's font tall. A text whose glyphs come from a fallback
// font (a Japanese file name) lays out taller and would lose its descenders and underscores: it
// is shown in the dialog's font at the largest size whose line fits.
void fitLineHeight(StaticText& label, const QFont& dialogFont) {
    const qreal room = label.contentsRect().height();
    label.setFont(largestFontThat(
        dialogFont, 0.5, [&](const QFont& font) { return lineHeight(label.fullText(), font) <= room; }));
}

// An edit is as tall and wide as the template says, whatever frame and margins the style draws
// inside it: a style with larger ones leaves less room for the text, which would lose its
// descenders or, scrolled to its end, its first characters ("x000000"). A text set by the program
// is shown at the largest size of the dialog's font that fits the room the style leaves, down to
// three quarters of it; typing past that scrolls, as always.
void fitEditText(EditControl& edit, const QFont& dialogFont) {
    const QRect room = edit.textRoom();
    const QString text = edit.text();
    edit.setFont(largestFontThat(dialogFont, 0.75, [&](const QFont& font) {
        const QFontMetricsF metrics(font);
        return std::max(lineHeight(text, font), metrics.height()) <= room.height() &&
               metrics.horizontalAdvance(text) < room.width();
    }));
}

}  // namespace

void fitCaption(QAbstractButton& button, const QFont& dialogFont) {
    // A style whose check box or button face is larger leaves its caption less room than the
    // template counted on: the caption then takes the largest size of the dialog's font that fits.
    const bool check = qobject_cast<QCheckBox*>(&button) != nullptr;
    button.setFont(largestFontThat(dialogFont, 0.75, [&](const QFont& font) {
        QStyleOptionButton option;
        option.initFrom(&button);
        option.text = button.text();
        const QRect room = button.style()->subElementRect(
            check ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents, &option, &button);
        return QFontMetrics(font).horizontalAdvance(button.text()) <= room.width();
    }));
}

void QtDialogBackend::setText(int id, const std::string& text) {
    QWidget* widget = control(id);
    if (auto* edit = dynamic_cast<EditControl*>(widget)) {
        edit->setTextByCode(toQt(text));
        fitEditText(*edit, window_->font());
    } else if (auto* plain = qobject_cast<QLineEdit*>(widget)) {
        plain->setText(toQt(text));
    } else if (auto* label = dynamic_cast<StaticText*>(widget)) {
        label->setFullText(toQt(text));
        fitLineHeight(*label, window_->font());
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(toQt(text));
        fitCaption(*button, window_->font());
    }
}

std::string QtDialogBackend::text(int id) const {
    const QWidget* widget = control(id);
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        return toUtf8(edit->text());
    }
    if (const auto* label = dynamic_cast<const StaticText*>(widget)) {
        return toUtf8(label->fullText());
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return toUtf8(button->text());
    }
    return {};
}

void QtDialogBackend::setEnabled(int id, bool enable) {
    if (QWidget* widget = control(id)) {
        widget->setEnabled(enable);
    }
}

bool QtDialogBackend::isEnabled(int id) const {
    const QWidget* widget = control(id);
    return widget != nullptr && widget->isEnabled();
}

void QtDialogBackend::setChecked(int id, bool checked) {
    if (auto* button = qobject_cast<QAbstractButton*>(control(id));
        button != nullptr && button->isCheckable()) {
        button->setChecked(checked);
    }
}

bool QtDialogBackend::isChecked(int id) const {
    const auto* button = qobject_cast<const QAbstractButton*>(control(id));
    return button != nullptr && button->isChecked();
}

void QtDialogBackend::setFocus(int id) {
    if (QWidget* widget = control(id)) {
        widget->setFocus(Qt::OtherFocusReason);
    }
}

int QtDialogBackend::focusedControl() const {
    const QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr || focus->window() != window_) {
        return 0;
    }
    return controlId(focus);
}

void QtDialogBackend::setButtonIcon(int id, int iconId) {
    if (auto* button = qobject_cast<QAbstractButton*>(control(id))) {
        // The picture is drawn at its full canvas size; the corner it fills shows inside the button.
        button->setIcon(iconFor(iconId));
        button->setIconSize(QSize(32, 32));
        button->update();
    }
}

void QtDialogBackend::setTextLimit(int id, int maxBytes) {
    if (EditControl* control = edit(id)) {
        control->filter().setLimit(maxBytes);
    }
}

void QtDialogBackend::setRejectedCharacters(int id, const std::string& characters) {
    if (EditControl* control = edit(id)) {
        control->filter().setRejected(toQt(characters));
    }
}

int QtDialogBackend::listInsert(int id, int index, const std::string& text) {
    ListBox* list = listBox(id);
    return list != nullptr ? list->insertString(index, toQt(text)) : -1;
}

int QtDialogBackend::listDelete(int id, int index) {
    ListBox* list = listBox(id);
    return list != nullptr ? list->deleteString(index) : -1;
}

void QtDialogBackend::listReset(int id) {
    if (ListBox* list = listBox(id)) {
        list->resetContent();
    }
}

int QtDialogBackend::listCount(int id) const {
    const ListBox* list = listBox(id);
    return list != nullptr ? list->rowCount() : 0;
}

std::string QtDialogBackend::listText(int id, int index) const {
    const ListBox* list = listBox(id);
    return list != nullptr ? toUtf8(list->rowText(index)) : std::string();
}

void QtDialogBackend::listSetToolTip(int id, int index, const std::string& text) {
    if (ListBox* list = listBox(id)) {
        if (QListWidgetItem* row = list->item(index)) {
            row->setToolTip(toQt(text));
        }
    }
}

void QtDialogBackend::setToolTip(int id, const std::string& text) {
    if (QWidget* widget = control(id)) {
        widget->setToolTip(toQt(text));
        // A static text lets the mouse through to what is beneath it, so the pointer resting on it
        // would never ask it for its tip: while it has one, it takes the mouse.
        if (qobject_cast<QLabel*>(widget) != nullptr) {
            widget->setAttribute(Qt::WA_TransparentForMouseEvents, text.empty());
        }
    }
}

void QtDialogBackend::setAccessibleName(int id, const std::string& name) {
    if (QWidget* widget = control(id)) {
        widget->setAccessibleName(toQt(name));
    }
}

DialogSize QtDialogBackend::clientSize() const {
    return {mulDiv(window_->width(), 4, units_.x), mulDiv(window_->height(), 8, units_.y)};
}

void QtDialogBackend::setClientSize(DialogSize size) {
    if (!template_.resizable) {
        return;
    }
    QSize wanted = dialogRectToPixels(units_, 0, 0, size.cx, size.cy).size().expandedTo(templateSize_);
    // Within the screen, frame included; never below the template's size, which the window needs.
    if (const QScreen* screen = window_->screen()) {
        const QSize frame = window_->frameGeometry().size() - window_->size();
        wanted = wanted.boundedTo(screen->availableSize() - frame).expandedTo(templateSize_);
    }
    window_->resize(wanted);
}

void QtDialogBackend::followResize() {
    const int dx = window_->width() - templateSize_.width();
    const int dy = window_->height() - templateSize_.height();
    for (size_t i = 0; i < ordered_.size() && i < laidOut_.size(); ++i) {
        const PixelRect r = fw::followResize(laidOut_[i], template_.controls[i].styles, dx, dy);
        ordered_[i]->setGeometry(r.x, r.y, r.width, r.height);
    }
}

bool QtDialogBackend::takeKey(const QKeyEvent& event) {
    const int key = frameworkKey(event.key());
    return key != 0 && deliverKey(key, frameworkModifiers(event.modifiers()));
}

int QtDialogBackend::listSelection(int id) const {
    const ListBox* list = listBox(id);
    return list != nullptr ? list->selectedRow() : -1;
}

std::vector<int> QtDialogBackend::listSelectedRows(int id) const {
    const ListBox* list = listBox(id);
    return list != nullptr ? list->selectedRows() : std::vector<int>{};
}

void QtDialogBackend::listSelect(int id, int index) {
    if (ListBox* list = listBox(id)) {
        list->selectRow(index);
    }
}

QtDialogBackend* backendOf(const CDialog& dialog) {
    // The only backend of a Qt build.
    return static_cast<QtDialogBackend*>(dialog.backend());
}

QDialog* windowOf(const CDialog& dialog) {
    QtDialogBackend* backend = backendOf(dialog);
    return backend != nullptr ? backend->window() : nullptr;
}

QWidget* controlOf(const CDialog& dialog, int id) {
    QtDialogBackend* backend = backendOf(dialog);
    return backend != nullptr ? backend->control(id) : nullptr;
}

}  // namespace qt

std::unique_ptr<DialogBackend> createDialogBackend(CDialog& owner, const res::DialogTemplate& dialogTemplate,
                                                   DialogBackend* parent) {
    if (QApplication::instance() == nullptr) {
        return nullptr;
    }
    auto backend = std::make_unique<qt::QtDialogBackend>(owner, dialogTemplate);
    if (parent != nullptr) {
        QDialog* window = backend->window();
        window->setParent(static_cast<qt::QtDialogBackend*>(parent)->window(), window->windowFlags());
    }
    return backend;
}

}  // namespace tolvik::fw
