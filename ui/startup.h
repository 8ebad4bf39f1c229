#pragma once

// The steps that make the window look as it should, shared by the program's
// entry and the tests so the two cannot drift apart.
namespace Startup {

// Before the application object exists: let the window scale on high-DPI
// screens instead of drawing 8 pt captions with twice the pixels.
void prepareProcess();

// After the application object exists and before any widget is built: the
// window's font (8 pt "Microsoft YaHei", with a stand-in where it is
// missing). Widgets take the application font when they are created, so
// setting it later leaves most of them at the old size.
void prepareApplication();

} // namespace Startup
