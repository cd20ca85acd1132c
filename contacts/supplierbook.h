#pragma once
#include "contacts/contactbook.h"

#include <QStringList>
#include <functional>

// The supplier book ("进货渠道管理"): the suppliers of 通讯管理.
class SupplierBook : public ContactBook {
    Q_OBJECT
public:
    explicit SupplierBook(QWidget *parent = nullptr);
    ~SupplierBook() override;

    QAction *deleteAction; // the popup's "删除(&D)"

    // Called on close with the current supplier names, in table order; stock intake sets it
    // while it is open to refresh its supplier box.
    static std::function<void(const QStringList &)> SupplierNamesChanged;

public slots:
    void deleteTriggered();

protected:
    void FormClose() override;
};

extern SupplierBook *g_supplierBook;
