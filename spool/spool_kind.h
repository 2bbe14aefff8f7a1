#pragma once
// The kinds of spool file the program reads; the legacy ASCII layouts are kinds of their own.

namespace tuk {

enum class SpoolKind { PS, SA, DI, NE, PR, SA_ASC, PS_ASC };

} // namespace tuk
