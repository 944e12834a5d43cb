#pragma once
// The main window: the ROM list, the settings panel of the selected game, and "Save...".
// Handlers are grouped by file: builder_dialog.cpp (start, close, painting), rom_list.cpp (the list
// operations), settings_panel.cpp (the panel), build_image.cpp (the build).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/rom_rows.h"
#include "app/settings_keys.h"
#include "catalogue/game_database.h"
#include "catalogue/game_record.h"
#include "framework/dialog.h"
#include "framework/services.h"
#include "image/compilation.h"
#include "session/add_roms.h"
#include "session/list_model.h"
#include "session/panel_fields.h"

namespace tolvik {

// A message part of the core ("can't read ...") as the start of a sentence.
std::string asSentence(std::string text);

struct IconOrigin {
    int x, y;
};
// Where the icon goes in the minimized window: centred, halves cut toward zero.
IconOrigin minimizedIconOrigin(int clientWidth, int clientHeight, int iconWidth, int iconHeight);

// What the window starts with besides the working folder (app/start_options.h says why).
struct WindowStart {
    std::string dataFolder;  // holds Tolvik.ini, quorvane.dat and Tolvik.bin; "" for the working folder
    std::vector<std::string> roms;  // added after the remembered list, as a drop on the list is
};

class BuilderDialog : public fw::CDialog {
  public:
    // The database outlives the window and belongs to the application.
    explicit BuilderDialog(GameDatabase& database, WindowStart start = {});
    ~BuilderDialog() override;

    // For tests and the application.
    int selectedIndex() const { return list_.current(); }
    int64_t sizeEstimate() const { return list_.estimate(); }
    const std::string& workingDirectory() const { return workingDirectory_; }
    const std::string& dataDirectory() const { return dataDirectory_; }
    const std::string& settingsPath() const { return settings_.path(); }
    const std::string& databasePath() const { return databasePath_; }
    GameDatabase& database() { return database_; }
    // A copy of a row's entry; none for a row that does not exist.
    std::optional<RomEntry> entryAt(int row) const;
    int rowCount() const { return list_.count(); }

  protected:
    bool OnInitDialog() override;
    bool OnCommand(uint32_t wParam, int controlId) override;

  private:
    // builder_dialog.cpp
    void onPaint(fw::PaintContext& paint);
    int onQueryDragIcon();
    void onSysCommand(uint32_t command);
    void onClose();
    void onCancel();
    void onHelp();
    // The window's size as the next start opens it, when the user changed it.
    void rememberSize();
    void addRememberedList();
    std::string dataFilePath(const char* name) const;

    // rom_list.cpp
    // The session's add of the items, its rows appended as one batch (the total shown once for
    // all of them), what could not be added kept for tellRefusals. `progress`: with the display
    // that offers Stop once it takes long.
    void addItems(const std::vector<AddItem>& items, bool progress);
    // Appends a batch of rows and shows them, with the total shown once for all of them.
    void appendRows(std::vector<AddedRom> rows);
    // One Add or drop: the files (and the folders' ROMs) in order, with the wait cursor and, when
    // it takes long, progress.
    // `ontoRow`: the row the files were dropped on, -1 for none. A patch dropped alone on a row
    // makes that row's ROM the patched game.
    void addRomEntries(const std::vector<AddItem>& files, int ontoRow = -1);
    void patchRow(int row, const AddItem& patch);
    // One message for the archives and members an Add, a drop or the start could not read.
    void tellRefusals();
    void onAddClicked();
    void onDropFiles(const fw::DropInfo& drop);
    void onRemoveClicked();
    // Removes these rows (any order) and makes the row that took the first one's place current.
    void removeRows(const std::vector<int>& rows);
    int onMoveDelta(int delta);
    // Moves the one selected row up (delta < 0) or down; false when no single row can move so.
    bool moveSelectedRow(int delta);
    void onSortClicked();
    void onListSelChange();

    // settings_panel.cpp
    // The panel's fields as the controls hold them.
    PanelFields panelFields() const;
    // What each edit lets the user type, from the session's rules. Scale's digits-only rule is the
    // template's style (ES_NUMBER), which the backends take from it.
    void applyTypingRules();
    void showSelectedEntry();
    void commitPanel();
    void renameSelectedEntry();
    void showTotal();
    void onDifferenceClicked();

    // build_image.cpp
    void onSaveClicked();
    void buildImage();
    bool chooseOutputFile(std::string& path);

    GameDatabase& database_;
    ListModel list_;  // the rows, the panel's row and the estimate
    RomRows rows_;    // the list control showing them
    SettingsFile settings_;
    fw::FileChooserRecord chooser_;      // shared by the Add chooser and the output chooser
    std::vector<std::string> refusals_;  // what adding could not read, until it is told
    WindowStart start_;
    fw::DialogSize openedSize_;  // what the window opened at, stored again only when it changed
    std::string workingDirectory_;
    std::string dataDirectory_;
    std::string databasePath_;
    // A database that is there but could not be read is never saved over: that would lose it.
    DatabaseLoad databaseLoad_ = DatabaseLoad::Missing;
    DatabaseSnapshot databaseAsLoaded_;  // what a save merges this run's changes against
};

}  // namespace tolvik
