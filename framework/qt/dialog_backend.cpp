#include "framework/qt/dialog_backend.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>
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

const res::ControlTemplate* findControlTemplate(const res::DialogTemplate& dialogTemplate, int id) {
    for (const res::ControlTemplate& control : dialogTemplate.controls) {
        if (control.id == id) {
            return &control;
        }
    }
    return nullptr;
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
    explicit DialogWindow(DialogBackend& backend) : backend_(backend) {}

    void reject() override { backend_.sendCommand(IDCANCEL, BN_CLICKED); }

  protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        MessageEvent close;
        close.message = Message::Close;
        backend_.send(close);
    }

    void keyPressEvent(QKeyEvent* event) override {
        // Keys the focused control did not take arrive here.
        switch (event->key()) {
            case Qt::Key_Escape:
                event->accept();
                backend_.sendCommand(IDCANCEL, BN_CLICKED);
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
                    backend_.sendCommand(IDOK, BN_CLICKED);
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
        backend_.send(paint);
    }

  private:
    DialogBackend& backend_;
};

}  // namespace qt

using res::ControlKind;

namespace {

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

}  // namespace

DialogBackend::DialogBackend(CDialog& owner, const res::DialogTemplate& dialogTemplate)
    : owner_(owner), template_(dialogTemplate), window_(new qt::DialogWindow(*this)) {
    ensureResources();
    build();
}

DialogBackend::~DialogBackend() {
    delivering_ = false;
    if (loop_ != nullptr) {
        loop_->quit();
    }
    delete window_;
}

QDialog* DialogBackend::window() const {
    return window_;
}

void DialogBackend::build() {
    const QFont font = qt::dialogFont(std::string(template_.fontName).c_str(), template_.fontPointSize);
    window_->setFont(font);
    units_ = qt::dialogBaseUnits(font);

    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                            Qt::MSWindowsFixedSizeDialogHint;
    window_->setWindowFlags(flags);
    window_->setSizeGripEnabled(false);
    window_->setWindowTitle(
        QString::fromUtf8(template_.caption.data(), static_cast<qsizetype>(template_.caption.size())));
    const QRect client = qt::dialogRectToPixels(units_, 0, 0, template_.cx, template_.cy);
    window_->setFixedSize(client.size());

    QWidget* previousStop = nullptr;
    for (const res::ControlTemplate& control : template_.controls) {
        QWidget* widget = makeControl(control);
        widget->setGeometry(qt::dialogRectToPixels(units_, control.x, control.y, control.cx, control.cy));
        widget->setProperty("controlId", control.id);
        ordered_.push_back(widget);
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
    }
}

QWidget* DialogBackend::makeControl(const res::ControlTemplate& control) {
    const QString text = QString::fromUtf8(control.text.data(), static_cast<qsizetype>(control.text.size()));
    const bool tabStop = (control.styles & res::kTabStop) != 0;
    const Qt::FocusPolicy focusable = tabStop ? Qt::StrongFocus : Qt::ClickFocus;
    const int id = control.id;

    switch (control.kind) {
        case ControlKind::ListBox: {
            auto* list = new qt::ListBox(window_);
            list->setFocusPolicy(focusable);
            list->setFrameShape((control.styles & res::kBorder) ? QFrame::StyledPanel : QFrame::NoFrame);
            list->setVerticalScrollBarPolicy((control.styles & res::kVScroll) ? Qt::ScrollBarAsNeeded
                                                                              : Qt::ScrollBarAlwaysOff);
            list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            list->setAcceptsFiles((control.styles & res::kAcceptFiles) != 0);
            if (control.styles & res::kNotify) {
                list->onUserSelectionChange = [this, id] { sendCommand(id, LBN_SELCHANGE); };
            }
            list->onFilesDropped = [this, id](std::vector<std::string> paths) {
                DropInfo drop{id, std::move(paths)};
                MessageEvent event;
                event.message = Message::DropFiles;
                event.controlId = id;
                event.drop = &drop;
                send(event);
            };
            return list;
        }
        case ControlKind::PushButton: {
            auto* button = new qt::IconButton(window_);
            button->setText(text);
            button->setAutoDefault(false);
            button->setDefault(false);
            button->setFocusPolicy(focusable);
            button->setIconAtTopLeft((control.styles & res::kContentLeftTop) != 0);
            QObject::connect(button, &QPushButton::clicked, window_,
                             [this, id] { sendCommand(id, BN_CLICKED); });
            return button;
        }
        case ControlKind::CheckBox: {
            auto* box = new QCheckBox(text, window_);
            box->setFocusPolicy(focusable);
            if (control.styles & res::kLeftText) {
                box->setLayoutDirection(Qt::RightToLeft);
            }
            QObject::connect(box, &QCheckBox::clicked, window_, [this, id] { sendCommand(id, BN_CLICKED); });
            return box;
        }
        case ControlKind::Edit: {
            auto* edit = new qt::EditControl(window_);
            edit->setText(text);
            edit->setFocusPolicy(focusable);
            edit->setFrame((control.styles & res::kBorder) != 0);
            edit->filter().setDigitsOnly((control.styles & res::kNumber) != 0);
            edit->onFocusLost = [this, id] { sendCommand(id, EN_KILLFOCUS); };
            return edit;
        }
        case ControlKind::Static: {
            auto* label = new QLabel(text, window_);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(staticAlignment(control.styles));
            label->setWordWrap(true);
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            return label;
        }
        case ControlKind::GroupBox: {
            auto* group = new QGroupBox(text, window_);
            group->setFocusPolicy(Qt::NoFocus);
            group->setAttribute(Qt::WA_TransparentForMouseEvents);
            return group;
        }
        case ControlKind::UpDown: {
            auto* upDown = new qt::UpDownControl(window_);
            upDown->setArrowKeys((control.styles & res::kArrowKeys) != 0);
            if (tabStop) {
                upDown->setFocusPolicy(Qt::StrongFocus);
            }
            upDown->onDelta = [this, id](int delta) {
                MessageEvent event;
                event.message = Message::Notify;
                event.code = UDN_DELTAPOS;
                event.controlId = id;
                event.delta = delta;
                send(event);
            };
            return upDown;
        }
    }
    return new QWidget(window_);
}

QWidget* DialogBackend::control(int id) const {
    const auto found = byId_.find(id);
    return found != byId_.end() ? found->second : nullptr;
}

QWidget* DialogBackend::controlAt(size_t templateIndex) const {
    return templateIndex < ordered_.size() ? ordered_[templateIndex] : nullptr;
}

int DialogBackend::controlId(const QWidget* widget) const {
    for (const QWidget* w = widget; w != nullptr && w != window_; w = w->parentWidget()) {
        for (const auto& [id, control] : byId_) {
            if (control == w) {
                return id;
            }
        }
    }
    return 0;
}

qt::ListBox* DialogBackend::listBox(int id) const {
    return dynamic_cast<qt::ListBox*>(control(id));
}

qt::EditControl* DialogBackend::edit(int id) const {
    return dynamic_cast<qt::EditControl*>(control(id));
}

void DialogBackend::show(int focusId) {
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

void DialogBackend::hide() {
    window_->hide();
}

void DialogBackend::runModal() {
    if (quitRequested_) {
        return;
    }
    QEventLoop loop;
    loop_ = &loop;
    loop.exec(QEventLoop::DialogExec);
    loop_ = nullptr;
}

void DialogBackend::quitModal() {
    quitRequested_ = true;
    if (loop_ != nullptr) {
        loop_->quit();
    }
}

intptr_t DialogBackend::send(const MessageEvent& event) {
    if (!delivering_) {
        return 0;
    }
    return owner_.SendMessage(event);
}

void DialogBackend::sendCommand(int id, int code) {
    MessageEvent event;
    event.message = Message::Command;
    event.code = code;
    event.controlId = id;
    send(event);
}

}  // namespace tolvik::fw
