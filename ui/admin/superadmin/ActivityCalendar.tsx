import { PALETTE, withAlpha } from '../../core/palette';
import { rupees } from '../../core/money';
import { Card } from '../../core/ui';
import { calendarDayColour, leadingBlankDays, type CalendarDay } from './networkFigures';

const WEEKDAYS = ['M', 'T', 'W', 'T', 'F', 'S', 'S'];
const LEGEND = [0.02, 0.05, 0.1].map((alpha) => withAlpha(PALETTE.primary, alpha));

function DayCell({ day }: { day: CalendarDay }) {
  const revenue = Number(day.revenue) || 0;
  const active = revenue > 0;
  return (
    <div
      className={`group relative flex aspect-square items-center justify-center rounded-xl text-sm font-semibold ${
        active ? 'border border-primary/30 text-accent' : 'bg-page text-secondary/60'
      }`}
      style={active ? { backgroundColor: calendarDayColour(revenue) } : undefined}
      data-testid="calendar-day"
    >
      {day.day}
      {active && <span className="absolute bottom-1.5 h-1 w-1 rounded-full bg-primary" />}
      <div
        role="tooltip"
        className="pointer-events-none absolute bottom-full left-1/2 z-10 mb-2 hidden -translate-x-1/2 whitespace-nowrap rounded-xl bg-accent px-3 py-2 text-center text-xs text-white shadow-lg group-hover:block"
      >
        <p className="font-bold">{rupees(revenue)}</p>
        <p className="text-white/70">{day.orders} orders</p>
      </div>
    </div>
  );
}

/** The month's days in a Monday-first grid, tinted by revenue. */
export function ActivityCalendar({ days }: { days: CalendarDay[] }) {
  const blanks = leadingBlankDays(days);
  return (
    <Card className="p-6" data-testid="activity-calendar">
      <div className="mb-4 flex items-center justify-between">
        <h3 className="text-lg font-bold text-accent">Activity Calendar</h3>
        <div className="flex items-center gap-1.5" aria-hidden="true">
          {LEGEND.map((colour) => (
            <span key={colour} className="h-3 w-3 rounded border border-primary/20" style={{ backgroundColor: colour }} />
          ))}
        </div>
      </div>
      <div className="grid grid-cols-7 gap-2">
        {WEEKDAYS.map((weekday, index) => (
          <div key={index} className="text-center text-xs font-bold text-secondary">
            {weekday}
          </div>
        ))}
        {Array.from({ length: blanks }, (_, index) => (
          <div key={`blank-${index}`} />
        ))}
        {days.map((day, index) => (
          <DayCell key={`${day.day}-${index}`} day={day} />
        ))}
      </div>
    </Card>
  );
}
