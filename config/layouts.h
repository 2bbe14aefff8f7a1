#pragma once
// The layout files of the three composed letter kinds: positions, sizes, line steps, font families,
// pictures and fixed texts. Each file must exist; without it the application ends.

namespace tuk {

class Context;
class SettingsGroup;

enum class LayoutKind { Diffide, Negoziazioni, Preavvisi };

// Every key of the kind's file in reading order with its rule and default; does nothing when defined.
void defineLayout(LayoutKind kind, SettingsGroup& layout);

// Read the kind's file into its group of `ctx`. When the file is missing: the stop message and false (the
// application must end).
bool readLayoutDIFFIDE(Context& ctx);
bool readLayoutNEGOZIAZIONI(Context& ctx);
bool readLayoutPREAVVISI(Context& ctx);

} // namespace tuk
