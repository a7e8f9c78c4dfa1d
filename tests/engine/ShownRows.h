// The pair view's rows as the pairing tests read them: each half's name
// ("-" for none) and the mark.
#pragma once

#include "engine/PairList.h"
#include "state/AppState.h"
#include "view/ContainerOperations.h"

#include <ostream>
#include <string>
#include <vector>

struct ShownRow {
    std::string source, mark, target;
    bool operator==(const ShownRow&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ShownRow& row)
{
    return out << row.source << "|" << row.mark << "|" << row.target;
}

inline std::vector<ShownRow> shownRows()
{
    std::vector<ShownRow> shown;
    for (PRECORDCORE r = cnrNextRecord(appState.hwndContainer, nullptr); r;
         r = cnrNextRecord(appState.hwndContainer, r)) {
        auto* row = reinterpret_cast<PairRecord*>(r);
        shown.push_back({row->sourceName ? row->sourceName : "-", row->mark, row->targetName ? row->targetName : "-"});
    }
    return shown;
}
