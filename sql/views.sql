-- The views of the devices table for administrators' own tools (Excel through ODBC, a BI tool,
-- the mariadb client) and for inventario-informe. They use window functions, so they need
-- MariaDB 10.2 or MySQL 8.0 or later. Load them after sql/schema.sql (or sql/upgrade.sql), into
-- the same database, as an account that may create views; loading them again replaces them. An
-- account other than root needs CREATE VIEW, DROP (to replace a view) and SELECT on the database:
--   mariadb -u root -p inventario < sql/views.sql
--
-- A machine is its computersystem_name, compared as the table's collation compares it (letter
-- case aside, as Windows compares computer names). Runs are ordered by created_at, then id.

-- One row per machine: its latest run, the number of its runs and the dates of its first and
-- latest run. The window functions run over the narrow columns only and the latest rows are
-- fetched by id: sorting whole rows of TEXT columns would cost several times as much.
CREATE OR REPLACE VIEW devices_latest AS
SELECT devices.id, devices.computersystem_name, devices.computersystem_manufacturer,
       devices.computersystem_model, devices.cpu_name, devices.total_memory,
       devices.memories_sizes, devices.total_disk, devices.sizes_string,
       devices.computersystem_username, devices.user_name, devices.computersystem_systemtype,
       numbered.runs, numbered.first_run_at, devices.created_at AS last_run_at
FROM (
  SELECT id,
         ROW_NUMBER() OVER newest_first AS run_from_end,
         COUNT(*) OVER whole_machine AS runs,
         MIN(created_at) OVER whole_machine AS first_run_at
  FROM devices
  -- One order for all three, so that the server sorts once.
  WINDOW newest_first AS (PARTITION BY computersystem_name ORDER BY created_at DESC, id DESC),
         whole_machine AS (newest_first ROWS BETWEEN UNBOUNDED PRECEDING
                                        AND UNBOUNDED FOLLOWING)
) AS numbered
JOIN devices ON devices.id = numbered.id
WHERE numbered.run_from_end = 1;

-- One row per run and field whose value differs from the previous run of the same machine, for
-- the fields total_memory, total_disk, cpu_name and computersystem_model: the old and new value
-- and the dates of both runs. Values are compared byte for byte, so "16 GB" to "16 gb" counts.
-- STRAIGHT_JOIN keeps the joins in the order written: each pair of runs, its two rows by id, then
-- the four fields, rather than every pair once per field.
CREATE OR REPLACE VIEW devices_changes AS
SELECT runs.id, runs.computersystem_name, fields.field,
       CASE fields.field
         WHEN 'total_memory' THEN previous.total_memory
         WHEN 'total_disk' THEN previous.total_disk
         WHEN 'cpu_name' THEN previous.cpu_name
         ELSE previous.computersystem_model
       END AS old_value,
       CASE fields.field
         WHEN 'total_memory' THEN runs.total_memory
         WHEN 'total_disk' THEN runs.total_disk
         WHEN 'cpu_name' THEN runs.cpu_name
         ELSE runs.computersystem_model
       END AS new_value,
       previous.created_at AS old_created_at, runs.created_at AS new_created_at
FROM (
  SELECT id, LAG(id) OVER (PARTITION BY computersystem_name ORDER BY created_at, id) AS previous_id
  FROM devices
) AS pairs
STRAIGHT_JOIN devices AS runs ON runs.id = pairs.id
STRAIGHT_JOIN devices AS previous ON previous.id = pairs.previous_id
STRAIGHT_JOIN (SELECT 'total_memory' AS field UNION ALL SELECT 'total_disk'
      UNION ALL SELECT 'cpu_name' UNION ALL SELECT 'computersystem_model') AS fields
  ON CASE fields.field
       WHEN 'total_memory'
         THEN CAST(runs.total_memory AS BINARY) <> CAST(previous.total_memory AS BINARY)
       WHEN 'total_disk'
         THEN CAST(runs.total_disk AS BINARY) <> CAST(previous.total_disk AS BINARY)
       WHEN 'cpu_name'
         THEN CAST(runs.cpu_name AS BINARY) <> CAST(previous.cpu_name AS BINARY)
       ELSE CAST(runs.computersystem_model AS BINARY)
              <> CAST(previous.computersystem_model AS BINARY)
     END;
