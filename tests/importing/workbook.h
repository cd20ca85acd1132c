/*
 * Turns test rows into spreadsheet files through LibreOffice without a window. Csv renders rows as
 * CSV bytes, and Write puts bytes into a file under the folder given at construction. Convert
 * chains the two, then runs the program that Office finds to convert that CSV into the requested
 * kind. A file that cannot be opened, or a conversion that produces no file, is recorded as a
 * gtest failure, and Convert then returns an empty path instead of throwing.
 */
#pragma once
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>
#include <gtest/gtest.h>

// Workbooks as a shop brings them: the rows written as a UTF-8 csv, then saved by LibreOffice as
// the kind asked for (xlsx, xls), dates and numbers recognised as a person typing them would see.
class Workbooks {
public:
    explicit Workbooks(const QString &folder) : m_folder(folder) {}

    static QString Office()
    {
        // Tries libreoffice before soffice, and the first one found on PATH wins; an empty result
        // means neither was found, which NEEDS_OFFICE reads as not installed.
        for (const char *name : {"libreoffice", "soffice"})
            if (const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name)); !path.isEmpty())
                return path;
        return {};
    }

    static QByteArray Csv(const QList<QStringList> &rows)
    {
        QByteArray out;
        for (const QStringList &row : rows) {
            QStringList cells;
            // A cell holding a comma, a double quote, CR or LF is wrapped in quotes with each
            // inner quote doubled, so say "hi" becomes "say ""hi""", while a plain cell goes out
            // unchanged; c is a copy, so replace leaves the caller's rows alone.
            for (QString c : row)
                cells << (c.contains(QRegularExpression(QStringLiteral("[,\"\r\n]"))) ? u'"' + c.replace(u'"', QStringLiteral("\"\"")) + u'"' : c);
            // Every row ends in CRLF, the last one included; an empty row writes only the line
            // end.
            out += cells.join(u',').toUtf8() + "\r\n";
        }
        return out;
    }

    QString Write(const QString &name, const QByteArray &bytes) const
    {
        const QString path = QDir(m_folder).filePath(name);
        QFile f(path);
        // A file that will not open fails the test, but the path is still returned, so the caller
        // carries on.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // The rows saved by LibreOffice as ext ("xlsx", "xls"); empty when it made nothing.
    QString Convert(const QString &name, const QList<QStringList> &rows, const QString &ext) const
    {
        const QString csv = Write(name + QStringLiteral(".csv"), Csv(rows));
        const QString out = QDir(m_folder).filePath(QStringLiteral("out-") + name);
        QProcess p;
        // Output and error text share one channel, so the failure message below shows everything
        // the program printed.
        p.setProcessChannelMode(QProcess::MergedChannels);
        // The profile sits under the test folder as a file URL, so the run neither uses nor
        // changes the user's own profile; xls needs a named export filter, and any other kind is
        // passed as the bare extension.
        p.start(Office(), {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(QDir(m_folder).filePath("profile")).toString(),
                           QStringLiteral("--headless"), QStringLiteral("--norestore"),
                           QStringLiteral("--infilter=CSV:44,34,76,1"), QStringLiteral("--convert-to"),
                           ext == QLatin1String("xls") ? QStringLiteral("xls:MS Excel 97") : ext, QStringLiteral("--outdir"), out, csv});
        // Waits up to 300000 ms, five minutes.
        EXPECT_TRUE(p.waitForFinished(300000)) << "LibreOffice did not finish";
        // The output is named after the input's base name, so name.csv becomes out-name/name.ext.
        const QString made = QDir(out).filePath(name + u'.' + ext);
        EXPECT_TRUE(QFile::exists(made)) << p.readAll().toStdString();
        // Checked again so that a missing file yields an empty string even though the expectation
        // above already failed.
        return QFile::exists(made) ? made : QString();
    }

private:
    // Holds every file a conversion makes: the CSV, the profile folder and the out- folders.
    QString m_folder;
};

// Skips a test without LibreOffice, outside CI; CI has it.
#define NEEDS_OFFICE()                                                                                                 \
    do {                                                                                                               \
        if (Workbooks::Office().isEmpty()) {                                                                           \
            if (qgetenv("CI") == "true")                                                                               \
                FAIL() << "LibreOffice (libreoffice or soffice) is not on PATH";                                       \
            GTEST_SKIP() << "LibreOffice is not installed";                                                            \
        }                                                                                                              \
    } while (false)
