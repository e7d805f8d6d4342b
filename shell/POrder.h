// TPOrderForm: the pool of order numbers shown beside the order step (8): numbered white
// circles from 0 on, one per cell. A number dragged onto an area gives the area that number
// (the layout preview takes the drop); Enter, a double click and the menu's "&Auswählen" press
// the step's "Auswahl".
#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QMenu;
class TSetPoolGrid;

class TPOrderForm : public QWidget {
public:
    explicit TPOrderForm(QWidget* parent = nullptr);

    // The numbers offered: 0 to `highest`.
    void SetHighest(int highest);
    int Highest() const { return FHighest; }
    // The number of the current cell (none when no cell is current).
    std::optional<int> CurrentNumber() const;
    // The number a drag from the grid carries, while it runs.
    std::optional<int> DraggedNumber() const { return FDragged; }
    TSetPoolGrid* Grid() const { return FGrid; }
    QMenu* PoolPopup() const { return FPopup; }
    // "&Auswählen", Enter, a double click.
    std::function<void()> OnTake;
    void Relayout();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void StartDrag(int index);

    TSetPoolGrid* FGrid;
    QMenu* FPopup;
    int FHighest = 9;
    std::optional<int> FDragged;
};
