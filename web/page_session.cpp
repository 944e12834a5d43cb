// The page's host of the build session: what the worker (web/worker.js) calls, one call at a time,
// and the pure rules the page itself asks about while the user types. It decides nothing of its
// own: the list, the panel's fields and rules, the total and its limit, the build and the saves
// are the session's; this layer only turns them into JavaScript values.
//
// The files of the user's folder (quorvane.dat, Tolvik.bin) are put under kFolder by the worker
// before open() and save(); the ROMs are the user's own files, mounted read-only by the worker and
// read in place.

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/crc32.h"
#include "catalogue/game_database.h"
#include "catalogue/rom_identification.h"
#include "image/compilation.h"
#include "image/emulator_image.h"
#include "platform/file_system.h"
#include "platform/path_text.h"
#include "session/add_roms.h"
#include "session/extract.h"
#include "session/list_model.h"
#include "session/panel_fields.h"
#include "session/save_session.h"

namespace tolvik::web {
namespace {

using emscripten::val;

constexpr const char* kFolder = "/folder";
constexpr const char* kOutput = "/output/Tolvik.ds.gba";

std::string folderFile(const char* name) {
    return joinPath(kFolder, name);
}

template <typename Texts>
val arrayOf(const Texts& texts) {
    val array = val::array();
    for (const auto& text : texts) {
        array.call<void>("push", val(text));
    }
    return array;
}

PanelFields fieldsFrom(const val& fields) {
    PanelFields panel;
    for (std::size_t i = 0; i < kPanelTextCount; ++i) {
        panel.texts[i] = fields["texts"][i].as<std::string>();
    }
    for (std::size_t i = 0; i < kPanelCheckCount; ++i) {
        panel.checks[i] = fields["checks"][i].as<bool>();
    }
    return panel;
}

const char* loadName(DatabaseLoad load) {
    switch (load) {
        case DatabaseLoad::Loaded:
            return "loaded";
        case DatabaseLoad::Missing:
            return "missing";
        case DatabaseLoad::Unreadable:
            return "unreadable";
        case DatabaseLoad::NotText:
            return "not-text";
        case DatabaseLoad::NotAFile:
            return "not-a-file";
    }
    return "unreadable";
}

bool builtInIsPlaceholder() {
    return isPlaceholderEmulatorImage(builtinEmulatorImage());
}

class PageSession {
  public:
    PageSession() : list_(std::make_unique<ListModel>(database_)) {}

    // Reads the folder's database afresh, with an empty list.
    val open() {
        adding_.reset();
        database_ = GameDatabase();
        list_ = std::make_unique<ListModel>(database_);
        const std::string path = folderFile(kDatabaseFileName);
        load_ = loadDatabase(database_, path);
        asLoaded_ = snapshotOf(database_);
        val result = val::object();
        result.set("load", loadName(load_));
        result.set("message", maySaveOver(load_) ? std::string() : describeDatabaseLoad(load_, path));
        result.set("games", static_cast<int>(database_.size()));
        return result;
    }

    // An add of these items (each a ROM, a zip archive or a folder, given as its folder, its name
    // and the name the user knows it by), read a file at a time by addNext() so that the worker
    // hears a stop between files. The files found, in the order they are read: their paths and names.
    val beginAdd(const val& items) {
        std::vector<AddItem> chosen;
        const int count = items["length"].as<int>();
        for (int i = 0; i < count; ++i) {
            // A row of the remembered list comes as the settings file stores it.
            if (!items[i]["stored"].isUndefined()) {
                chosen.push_back(AddItem::remembered(items[i]["stored"].as<std::string>()));
                continue;
            }
            auto directory = std::make_shared<const std::string>(items[i]["directory"].as<std::string>());
            AddItem item = AddItem::chosen(std::move(directory), items[i]["name"].as<std::string>());
            item.shownAs = items[i]["shownAs"].as<std::string>();
            chosen.push_back(std::move(item));
        }
        adding_ = std::make_unique<RomAdd>(database_, chosen);
        val files = val::array();
        for (int i = 0; i < adding_->total(); ++i) {
            val file = val::object();
            file.set("path", adding_->path(i));
            file.set("name", adding_->name(i));
            files.call<void>("push", file);
        }
        return files;
    }

    void addNext() {
        if (adding_) {
            adding_->next();
        }
    }

    // The rows read so far go into the list, all at once; the refusals, each "NAME: why".
    val endAdd() {
        if (!adding_) {
            return val::array();
        }
        AddOutcome& added = adding_->outcome();
        list_->append(std::move(added.rows));
        val refusals = arrayOf(added.refusals);
        adding_.reset();
        return refusals;
    }

    // Everything the page shows of the list and the panel.
    val view() const {
        val rows = val::array();
        for (int row = 0; row < list_->count(); ++row) {
            val shown = val::object();
            shown.set("text", list_->rowText(row));
            shown.set("note", list_->rowNote(row));
            shown.set("patched", list_->at(row).record.patchText != nullptr);
            rows.call<void>("push", shown);
        }
        const PanelView panel = list_->panel();
        val fields = val::object();
        fields.set("texts", arrayOf(panel.fields.texts));
        fields.set("checks", arrayOf(panel.fields.checks));
        val result = val::object();
        result.set("rows", rows);
        result.set("current", list_->current());
        result.set("bound", panel.bound);
        result.set("fields", fields);
        result.set("fileName", panel.fileName);
        result.set("romSize", panel.romSize);
        result.set("fileNote", panel.fileNote);
        result.set("total", list_->totalText());
        result.set("sizeProblem", list_->sizeProblem(folderFile(kEmulatorImageFileName)));
        return result;
    }

    void select(int row, const val& fields) { list_->select(row, fieldsFrom(fields)); }
    void rename(const std::string& text) { list_->rename(text); }
    void sort(const val& fields) { list_->sort(fieldsFrom(fields)); }
    int move(int row, int delta) { return list_->move(row, delta); }

    void remove(const val& rows) {
        const std::vector<int> chosen = emscripten::vecFromJSArray<int>(rows);
        list_->remove(chosen);
    }

    // "Save...": the panel committed, the image written to kOutput, then the database merged
    // with the folder's file as it is now (the worker has just put it there).
    // With `remember`, the rows written are given back as the settings file would store them,
    // for the page to keep with their files.
    val save(const val& fields, bool remember) {
        val result = val::object();
        if (std::string problem = list_->sizeProblem(folderFile(kEmulatorImageFileName)); !problem.empty()) {
            result.set("ok", false);
            result.set("message", problem);
            return result;
        }
        list_->commit(fieldsFrom(fields));
        // The session's save: the image, then the database merged with the folder's file.
        SaveRequest request;
        request.build.outputPath = kOutput;
        request.build.databasePath = folderFile(kDatabaseFileName);
        request.build.emulatorImagePath = folderFile(kEmulatorImageFileName);
        request.build.rows = list_->entries();
        request.estimate = list_->estimate();
        request.database = &database_;
        request.asLoaded = &asLoaded_;
        request.maySaveDatabase = maySaveOver(load_);
        request.durable = false;
        std::vector<std::string> remembered;
        if (remember) {
            request.rememberList = [&remembered](const std::vector<StoredRow>& rows) {
                for (const StoredRow& row : rows) {
                    remembered.push_back(row.text);
                }
                return FileError::None;
            };
        }
        const SaveResult saved = saveSession(request);
        result.set("remembered", arrayOf(remembered));
        result.set("ok", saved.imageWritten);
        result.set("message", saved.imageWritten ? endMessage(saved) : saved.imageProblem);
        result.set("output", std::string(kOutput));
        result.set("games", static_cast<int>(saved.rowsWritten.size()));
        result.set("skipped", static_cast<int>(saved.skipped.size()));
        std::vector<std::string> skipped;
        for (const SkippedRow& row : saved.skipped) {
            skipped.push_back(leftOutText(row));
        }
        result.set("skippedReasons", arrayOf(skipped));
        result.set("placeholder", saved.placeholderEmulator);
        // A whole sentence, which names the file and why.
        result.set("databaseProblem", saved.databaseProblem);
        if (saved.database == SaveStep::Done) {
            asLoaded_ = snapshotOf(database_);
        }
        return result;
    }

  private:
    GameDatabase database_;
    DatabaseSnapshot asLoaded_;
    DatabaseLoad load_ = DatabaseLoad::Missing;
    std::unique_ptr<ListModel> list_;
    std::unique_ptr<RomAdd> adding_;
};

// The panel's rules, asked by the page as the user types: the field's text after the change, or
// null when the change is refused.
val typed(int field, const std::string& text, int start, int length, const std::string& inserted) {
    const auto result =
        typedText(typingRule(static_cast<PanelText>(field)), text, static_cast<std::size_t>(start),
                  static_cast<std::size_t>(length), inserted);
    return result ? val(*result) : val::null();
}

bool textEnabledRule(int field, bool bound, bool differenceChecked) {
    return textEnabled(static_cast<PanelText>(field), bound, differenceChecked);
}

bool checkEnabledRule(int check, bool bound) {
    return checkEnabled(static_cast<PanelCheck>(check), bound);
}

// The emulator image's length an extract skips: the folder's Tolvik.bin rounded as a build copies
// it, else the built-in one's; none for a Tolvik.bin that is no regular file.
uint64_t emulatorSizeFor(bool folderImage) {
    if (folderImage) {
        if (const InputFile file = openRegularFile(folderFile(kEmulatorImageFileName))) {
            return static_cast<uint64_t>(roundedFileSize(file));
        }
    }
    return builtinEmulatorImage().size();
}

const char* stopName(ExtractStop stop) {
    switch (stop) {
        case ExtractStop::None:
            return "";
        case ExtractStop::Image:
            return "image";
        case ExtractStop::Folder:
            return "folder";
        case ExtractStop::Database:
            return "database";
        case ExtractStop::File:
            return "file";
    }
    return "image";
}

// Extract of the image at `imagePath` into `folder`, the session's; with the folder's emulator
// image when `folderImage`, else the built-in one's. The files written and the records replaced.
val extract(const std::string& imagePath, const std::string& folder, bool folderImage) {
    ExtractRequest request;
    request.imagePath = imagePath;
    request.emulatorSize = emulatorSizeFor(folderImage);
    request.folder = folder;
    const ExtractResult result = extractImage(request);
    val files = val::array();
    for (const ExtractedFile& file : result.files) {
        val shown = val::object();
        shown.set("fileName", file.fileName);
        shown.set("name", file.name);
        shown.set("crc", file.crc);
        shown.set("patched", file.patched);
        shown.set("readsBack", file.readsBack);
        shown.set("sameGameAs", file.sameGameAs ? val(static_cast<int>(*file.sameGameAs)) : val::null());
        files.call<void>("push", shown);
    }
    val replaced = val::array();
    for (const ReplacedRecord& record : result.replaced) {
        val shown = val::object();
        shown.set("oldName", record.oldName);
        shown.set("newName", record.newName);
        shown.set("droppedPatch", record.droppedPatch);
        replaced.call<void>("push", shown);
    }
    val answer = val::object();
    answer.set("stop", stopName(result.stop));
    answer.set("problem", result.problem);
    answer.set("cause", result.cause);
    answer.set("gameCount", static_cast<int>(result.gameCount));
    answer.set("files", files);
    answer.set("replaced", replaced);
    answer.set("databaseSaved", result.databaseTried && result.database.outcome == DatabaseSave::Saved);
    answer.set("databaseProblem", result.database.message);
    return answer;
}

// The CRC-32 of a whole file, for the zip of extracted games; none when it cannot be read.
val crcOfFile(const std::string& path) {
    std::string bytes;
    if (!readWholeFile(path, bytes)) {
        return val::null();
    }
    return val(crc32Update(0, bytes.data(), bytes.size()));
}

}  // namespace
}  // namespace tolvik::web

EMSCRIPTEN_BINDINGS(tolvik_page) {
    using namespace tolvik::web;
    emscripten::class_<PageSession>("PageSession")
        .constructor<>()
        .function("open", &PageSession::open)
        .function("beginAdd", &PageSession::beginAdd)
        .function("addNext", &PageSession::addNext)
        .function("endAdd", &PageSession::endAdd)
        .function("view", &PageSession::view)
        .function("select", &PageSession::select)
        .function("rename", &PageSession::rename)
        .function("sort", &PageSession::sort)
        .function("move", &PageSession::move)
        .function("remove", &PageSession::remove)
        .function("save", &PageSession::save);
    emscripten::function("typed", &typed);
    emscripten::function("textEnabled", &textEnabledRule);
    emscripten::function("checkEnabled", &checkEnabledRule);
    emscripten::function("builtInIsPlaceholder", &builtInIsPlaceholder);
    emscripten::function("extract", &extract);
    emscripten::function("crcOfFile", &crcOfFile);
}
