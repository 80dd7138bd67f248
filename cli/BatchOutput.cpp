#include "cli/BatchOutput.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <string_view>

#include "cli/OutputFormats.h"

namespace {

struct Column {
    const char* header;  // the table's and the CSV's header, the JSON's key
    std::function<std::string(const BatchRow&)> cell;
    bool number = false;  // a number in JSON
};

std::string CsvField(const std::string& text) {
    std::string field = "\"";
    // A spreadsheet would run a text that begins as a formula.
    if (!text.empty() && std::string_view("=+-@").find(text.front()) != std::string_view::npos &&
        text != "-")
        field += '\'';
    for (const char c : text) {
        if (c == '"') field += '"';
        field += c;
    }
    return field + "\"";
}

std::string Format(OutputFormat format, const std::vector<BatchRow>& rows,
                   const std::vector<Column>& columns) {
    std::string out;
    switch (format) {
        case OutputFormat::Csv: {
            for (std::size_t c = 0; c < columns.size(); ++c)
                out += (c > 0 ? "," : "") + CsvField(columns[c].header);
            out += "\r\n";
            for (const BatchRow& row : rows) {
                for (std::size_t c = 0; c < columns.size(); ++c)
                    out += (c > 0 ? "," : "") + CsvField(columns[c].cell(row));
                out += "\r\n";
            }
            return out;
        }
        case OutputFormat::Json: {
            out = "[";
            bool first = true;
            for (const BatchRow& row : rows) {
                out += first ? "\n{" : ",\n{";
                first = false;
                for (std::size_t c = 0; c < columns.size(); ++c) {
                    const std::string cell = columns[c].cell(row);
                    out += (c > 0 ? "," : "") + JsonString(columns[c].header) + ":";
                    if (columns[c].number)
                        out += cell;
                    else
                        out += cell.empty() ? "null" : JsonString(cell);
                }
                out += "}";
            }
            out += first ? "]\n" : "\n]\n";
            return out;
        }
        case OutputFormat::Table:
        case OutputFormat::Plan:
            break;
    }
    std::vector<std::vector<std::string>> lines;
    std::vector<std::string> header;
    header.reserve(columns.size());
    for (const Column& column : columns) header.emplace_back(column.header);
    lines.push_back(header);
    for (const BatchRow& row : rows) {
        std::vector<std::string> cells;
        cells.reserve(columns.size());
        for (const Column& column : columns) cells.push_back(TerminalText(column.cell(row)));
        lines.push_back(std::move(cells));
    }
    std::vector<std::size_t> widths(columns.size(), 0);
    for (const auto& cells : lines)
        for (std::size_t c = 0; c < cells.size(); ++c)
            widths[c] = std::max(widths[c], DisplayWidth(cells[c]));
    for (const auto& cells : lines) {
        std::string line;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c > 0) line += "  ";
            line += cells[c];
            if (c + 1 < cells.size()) line.append(widths[c] - DisplayWidth(cells[c]), ' ');
        }
        line.erase(line.find_last_not_of(' ') + 1);
        out += line + "\n";
    }
    return out;
}

}  // namespace

std::string FormatBatchCheck(OutputFormat format, const std::vector<BatchRow>& rows,
                             bool withLines) {
    std::vector<Column> columns;
    if (withLines)
        columns.push_back({"line", [](const BatchRow& r) { return std::to_string(r.line); }, true});
    columns.push_back({"mac", [](const BatchRow& r) { return r.mac; }});
    columns.push_back({"model", [](const BatchRow& r) { return r.model; }});
    columns.push_back({"ip", [](const BatchRow& r) { return r.oldAddress; }});
    columns.push_back({"new_ip", [](const BatchRow& r) { return r.newAddress; }});
    columns.push_back({"mask", [](const BatchRow& r) { return r.mask; }});
    columns.push_back({"gateway", [](const BatchRow& r) { return r.gateway; }});
    columns.push_back({"verdict", [](const BatchRow& r) { return r.outcome; }});
    columns.push_back({"reason", [](const BatchRow& r) { return r.reason; }});
    return Format(format, rows, columns);
}

std::string FormatBatchReport(OutputFormat format, const std::vector<BatchRow>& rows) {
    const std::vector<Column> columns = {
        {"mac", [](const BatchRow& r) { return r.mac; }},
        {"model", [](const BatchRow& r) { return r.model; }},
        {"old_ip", [](const BatchRow& r) { return r.oldAddress; }},
        {"new_ip", [](const BatchRow& r) { return r.newAddress; }},
        {"outcome", [](const BatchRow& r) { return r.outcome; }},
        {"reason", [](const BatchRow& r) { return r.reason; }},
    };
    return Format(format, rows, columns);
}
