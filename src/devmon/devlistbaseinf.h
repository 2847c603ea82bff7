#pragma once
// The common base of the device lists: the eight-column device table, one write request per
// row, the name tables, the one-row-per-tick value refresh and the value changes by hand.
#include "core/devicetypes.h"
#include "devmon/devicelistentry.h"

#include <QWidget>
#include <array>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QDialog;
class QLineEdit;
class QModelIndex;
class QStandardItem;
class QStandardItemModel;
class QTableView;

class DevListBaseInf : public QWidget {
    Q_OBJECT
public:
    enum Column { ObjectCol, PositionCol, KindCol, DeviceCol, PortCol, TypeCol, ValueCol, ChangeCol };
    static constexpr int kColumnCount = 8;
    static constexpr int kKeyCount = 21;
    // Row codes: object name index, device kind index, connection, type index.
    using RowCodes = std::array<uint8_t, 4>;

    explicit DevListBaseInf(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~DevListBaseInf() override;

    QTableView *tableView() const { return m_view; }
    QStandardItemModel *model() const { return m_model; }
    const std::vector<WriteRequest> &rowRecords() const { return m_records; }
    const std::vector<RowCodes> &rowCodes() const { return m_codes; }
    int refreshPosition() const { return m_refreshPosition; }
    int editRow() const { return m_editRow; }
    int32_t pendingValue() const { return m_pendingValue; }
    bool writePending() const { return m_writePending; }
    QDialog *valueKeypad() const { return m_keypad; }
    QLineEdit *keypadEntry() const { return m_keypadEntry; }
    QAbstractButton *keypadKey(int id) const;

    // The texts of a row's cells that do not depend on the language.
    static QString deviceText(const DeviceTag &tag);
    static uint8_t typeIndex(const DeviceTag &tag);
    // An unsigned 32-bit value in the radix, upper case.
    static QString valueText(uint32_t value, int radix);
    static WriteRequest rowRecord(const DeviceTag &tag);

    // Running with monitoring on: the monitor-on word set and the simulation running.
    static bool monitoring();

signals:
    void closeEmit(QWidget *obj);
    void changeLanguage();
    void updateDevListInf();

public slots:
    void setAllShowString();
    void setDeviceListEdit(const QModelIndex &id);
    void itemChangedManage(QStandardItem *item);
    void manageDeviceValueShow(int oldValType, int newValType);
    void devValueInputKeyPad(int id);
    void getDevice();

protected:
    void addDeviceRow(const DeviceListEntry &entry);
    void fillRowTexts(uint16_t n);
    // Removes every row with its record and codes and starts the refresh at row 0. A value
    // waiting to be written is dropped with them: it was meant for a device no longer listed.
    void clearRows();
    // Removes row r with its record and codes; the refresh position keeps its row or restarts.
    void removeRowAt(int r);
    // Row records only (the table rows stay): for lists that collect records without rows.
    void clearRecords();
    std::vector<WriteRequest> &records() { return m_records; }

    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildKeypad();
    void openValueKeypad();
    void setValueCell(int row, const QString &text);
    uint8_t bitOf(const DeviceTag &tag) const;

    QStandardItemModel *m_model = nullptr;
    QTableView *m_view = nullptr;
    bool m_inPlaceEditing = false;
    int m_editRow = 0;
    int32_t m_pendingValue = 0;
    std::vector<WriteRequest> m_records;
    std::vector<RowCodes> m_codes;
    int m_refreshPosition = 0;
    QDialog *m_keypad = nullptr;
    QLineEdit *m_keypadEntry = nullptr;
    QButtonGroup *m_keys = nullptr;
    bool m_writePending = false;
    bool m_settingCell = false; // the list itself changes a Value cell: no edit
};
