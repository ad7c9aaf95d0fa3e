#pragma once
// The page sizes of a PDF file as pdfinfo reports them, in whole points.
#include <QProcess>
#include <QRegularExpression>
#include <utility>
#include <vector>

inline std::vector<std::pair<int, int>> PdfPageSizes(const QString& file) {
    QProcess process;
    process.start("pdfinfo", {"-f", "1", "-l", "99", file});
    process.waitForFinished();
    std::vector<std::pair<int, int>> sizes;
    QRegularExpression pattern(R"(Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts)");
    auto matches = pattern.globalMatch(QString::fromUtf8(process.readAllStandardOutput()));
    while (matches.hasNext()) {
        auto match = matches.next();
        sizes.emplace_back(qRound(match.captured(1).toDouble()), qRound(match.captured(2).toDouble()));
    }
    return sizes;
}
