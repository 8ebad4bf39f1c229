#pragma once

#include "status_line.h"

#include <QCoreApplication>
#include <QString>

// What the whole-device and settings-file actions ask and say: English
// source texts of the "ActionTexts" context, worded in the installed
// language when they are shown. %1, %2... as each text names them; a device
// is named as "NAME (ADDRESS)".
namespace ActionTexts {

// A value of a text: as it is, a number, or a text of its own (an action's
// name) worded now.
inline QString value(const QString &text) { return text; }
inline QString value(int number) { return QString::number(number); }
inline QString value(const StatusLine::Message &text) { return text(); }

// `source` in the installed language, then its %1, %2... filled in.
template <class... Args>
QString word(const char *source, const Args &...args)
{
    const QString text = QCoreApplication::translate("ActionTexts", source);
    if constexpr (sizeof...(Args) > 0)
        return text.arg(value(args)...);
    else
        return text;
}

// The same, worded each time it is shown: for the status line, which words
// its message again after a language switch.
template <class... Args>
StatusLine::Message line(const char *source, const Args &...args)
{
    return [=] { return word(source, args...); };
}

inline constexpr const char *ConfirmTitle = QT_TRANSLATE_NOOP("ActionTexts", "Please confirm");
inline constexpr const char *Yes = QT_TRANSLATE_NOOP("ActionTexts", "Yes");
inline constexpr const char *Cancel = QT_TRANSLATE_NOOP("ActionTexts", "Cancel");

inline constexpr const char *NoDevice =
    QT_TRANSLATE_NOOP("ActionTexts", "%1 not done: no device is selected — scan first");
inline constexpr const char *NotAnswering =
    QT_TRANSLATE_NOOP("ActionTexts", "%1 not done: %2 is not answering — nothing was sent");
inline constexpr const char *Cancelled = QT_TRANSLATE_NOOP("ActionTexts", "%1 cancelled: nothing was sent to %2");
// A press while another whole-device action runs: %1 the press, %2 the running one.
inline constexpr const char *StillRunning = QT_TRANSLATE_NOOP("ActionTexts", "%1 not done: %2 is still running");

inline constexpr const char *LoadDefaults = QT_TRANSLATE_NOOP("ActionTexts", "Load Defaults");
inline constexpr const char *LoadSettings = QT_TRANSLATE_NOOP("ActionTexts", "Load Settings");
inline constexpr const char *SaveToCustom = QT_TRANSLATE_NOOP("ActionTexts", "Save to Custom%1");
inline constexpr const char *NetworkApply = QT_TRANSLATE_NOOP("ActionTexts", "Network change");
inline constexpr const char *ApplySettings = QT_TRANSLATE_NOOP("ActionTexts", "Apply");

inline constexpr const char *ConfirmDefaults =
    QT_TRANSLATE_NOOP("ActionTexts", "Reset %1 to its factory settings?\n\n"
                                     "Every setting on every page changes on the device at once.");
inline constexpr const char *DefaultsLoaded = QT_TRANSLATE_NOOP("ActionTexts", "Defaults loaded to %1");

inline constexpr const char *ConfirmPreset =
    QT_TRANSLATE_NOOP("ActionTexts", "Overwrite preset Custom%1 on %2 with the device's current settings?");
inline constexpr const char *PresetSaved = QT_TRANSLATE_NOOP("ActionTexts", "Saved to Custom%1 on %2");

inline constexpr const char *ConfirmLoad =
    QT_TRANSLATE_NOOP("ActionTexts", "Load %1 into %2?%5\n\n%3 setting(s) differ from the device's:\n%4");
inline constexpr const char *MoreDifferences = QT_TRANSLATE_NOOP("ActionTexts", "… and %1 more");
inline constexpr const char *FileMatches =
    QT_TRANSLATE_NOOP("ActionTexts", "%1 holds the settings %2 has already: nothing was sent");
inline constexpr const char *SettingsLoaded =
    QT_TRANSLATE_NOOP("ActionTexts", "Loaded %1 of %2 settings from %3 to %4");
inline constexpr const char *SettingsKept = QT_TRANSLATE_NOOP("ActionTexts", " (%1 kept as the device has them)");
// Under the Load question and after the closing line: %1 the keys.
inline constexpr const char *TextsCut = QT_TRANSLATE_NOOP("ActionTexts", "\nCut to 16 characters: %1.");
inline constexpr const char *TextsNotReadBack =
    QT_TRANSLATE_NOOP("ActionTexts", "\nSent as typed, but the device reports only the low byte of each character "
                                     "back: %1.");
// Told once, when a UMD text the device cannot report whole is first sent.
inline constexpr const char *TextNotReadBack =
    QT_TRANSLATE_NOOP("ActionTexts", "\"%1\" was sent as typed; the device reports only the low byte of each "
                                     "character back, so the window keeps showing the text as sent while the "
                                     "device's report agrees with it.");
inline constexpr const char *SettingsSaved = QT_TRANSLATE_NOOP("ActionTexts", "Settings saved to %1");
inline constexpr const char *NotSaved = QT_TRANSLATE_NOOP("ActionTexts", "Settings not saved: %1");
inline constexpr const char *SaveSettings = QT_TRANSLATE_NOOP("ActionTexts", "Save Settings");
inline constexpr const char *FileCancelled = QT_TRANSLATE_NOOP("ActionTexts", "%1 cancelled");
inline constexpr const char *ConfirmReplace = QT_TRANSLATE_NOOP("ActionTexts", "%1 exists already.\n\nReplace it?");
// Where a file came from, as its [Device] group says: %1 the device, %2 when
// (local time). The first two go under the Load question, the others after
// the line that says the file was loaded.
inline constexpr const char *AskFileFrom = QT_TRANSLATE_NOOP("ActionTexts", "\nThe file was saved from %1 on %2.");
inline constexpr const char *AskFileFromUndated = QT_TRANSLATE_NOOP("ActionTexts", "\nThe file was saved from %1.");
inline constexpr const char *LoadedFrom = QT_TRANSLATE_NOOP("ActionTexts", " (saved from %1 on %2)");
inline constexpr const char *LoadedFromUndated = QT_TRANSLATE_NOOP("ActionTexts", " (saved from %1)");
// The file dialog's words.
inline constexpr const char *SettingsFiles = QT_TRANSLATE_NOOP("ActionTexts", "Settings files (*.ini)");
inline constexpr const char *AllFiles = QT_TRANSLATE_NOOP("ActionTexts", "All files (*)");
inline constexpr const char *LookIn = QT_TRANSLATE_NOOP("ActionTexts", "Look in:");
inline constexpr const char *FileNameLabel = QT_TRANSLATE_NOOP("ActionTexts", "File name:");
inline constexpr const char *FileTypeLabel = QT_TRANSLATE_NOOP("ActionTexts", "Files of type:");
inline constexpr const char *SaveButton = QT_TRANSLATE_NOOP("ActionTexts", "Save");
inline constexpr const char *OpenButton = QT_TRANSLATE_NOOP("ActionTexts", "Open");
inline constexpr const char *OtherKeysDropped =
    QT_TRANSLATE_NOOP("ActionTexts", " — the old file's other entries were not kept: %1");

inline constexpr const char *ConfirmNetwork =
    QT_TRANSLATE_NOOP("ActionTexts", "Change the network settings of %1?\n\n"
                                     "IP address: %2 → %3\nSubnet mask: %4\nGateway: %5\n\n"
                                     "The device will answer only at its new address.");
inline constexpr const char *NetworkSent = QT_TRANSLATE_NOOP("ActionTexts", "Network settings sent to %1");
inline constexpr const char *Moving = QT_TRANSLATE_NOOP("ActionTexts", "Looking for %1 at its new address %2…");
inline constexpr const char *Moved = QT_TRANSLATE_NOOP("ActionTexts", "%1 now answers at %2");
inline constexpr const char *KeptAddress =
    QT_TRANSLATE_NOOP("ActionTexts", "%1 did not take the new address %2: it still answers at %3");
inline constexpr const char *Lost =
    QT_TRANSLATE_NOOP("ActionTexts", "%1 answers neither at %2 nor at %3 — scan to find it");
} // namespace ActionTexts
