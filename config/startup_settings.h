#pragma once
// The settings part of start-up: main options, work paths and the three layouts, in that order, each
// announced in the activity log. Shared by the window and the batch program.

namespace tuk {

class Context;

// False when an options or layout file is missing (the operator was told): the application must end;
// nothing after it was read.
// `ctx.desktopFolder` must be filled by the caller.
bool loadStartupSettings(Context& ctx);

} // namespace tuk
