/*
 * Writes the model as the tab-separated records of dump.h: rows, recipients, tree nodes and meta
 * lines, then the four status panels and the mode, in that order.
 */
#include "dump.h"

#include <sstream>

namespace tuk {

void writeDump(std::ostream& out, const Model& model, const DumpStatus& status) {
    for (size_t i = 0; i < model.rowCount(); ++i)
        out << "ROW\t" << i + 1 << '\t' << (model.rowTicked(i) ? 1 : 0) << '\t' << model.rowId(i) << '\t'
            << model.rowText(i) << '\n';
    for (size_t i = 0; i < model.recipients.size(); ++i) {
        out << "REC\t" << i + 1;
        for (int c = 0; c < Recipient::kColumns; ++c)
            out << '\t' << model.recipients[i].column(c);
        out << '\n';
    }
    for (size_t n = 0; n < model.nodeCount(); ++n) {
        const TreeNode& node = model.node(n);
        // Depth is 0 for a node without a parent and 1 for any other node, and the key is cut to
        // its first six characters.
        out << "NODE\t" << n + 1 << '\t' << (node.parent == Model::kNoNode ? 0 : 1) << '\t'
            << static_cast<int>(node.image) << '\t' << (node.tick ? 1 : 0) << '\t'
            << model.nodeKey(n).substr(0, 6) << '\t' << model.nodeText(n) << '\n';
    }
    for (const std::string& line : model.meta)
        out << "META\t" << line << '\n';
    // status.panels[k] is printed under panel number panels[k], so index 3 appears as panel 8.
    static const int panels[] = {1, 2, 3, 8};
    for (int k = 0; k < 4; ++k)
        out << "STATUS\t" << panels[k] << '\t' << status.panels[k] << '\n';
    out << "MODE\t" << status.appMODE << '\n';
}

std::string dumpText(const Model& model, const DumpStatus& status) {
    std::ostringstream out;
    writeDump(out, model, status);
    return out.str();
}

} // namespace tuk
