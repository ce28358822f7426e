// The program's build date as a short text.
#pragma once

// "yyyy/mm/dd DOS" of the build date; the same buffer on every call.
const char* GetBuildDate();
