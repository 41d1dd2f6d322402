// Graficos owns the charts: machines per manufacturer and per model (each bar a link to its
// machines), the memory and disk bands, and the runs per week with the table of every week (made
// when it is opened). Each chart draws its numbers as text beside its bars.
const Graficos = (function () {
  const { el, svg } = Dom;
  const { formato, dia, GB } = Formatos;

  function figura(contenedor, id, titulo, nota) {
    const figure = el("figure", "grafico");
    figure.id = id;
    figure.appendChild(el("figcaption", null, titulo));
    if (nota) figure.appendChild(el("p", "nota", nota));
    contenedor.appendChild(figure);
    return figure;
  }

  // Horizontal bars, each with its label and its number written beside it; filtro(entrada), when
  // given, names the address keys of the machines a bar counts, and the bar is a link to them.
  function barras(contenedor, id, titulo, entradas, nota, filtro) {
    const figure = figura(contenedor, id, titulo, nota);
    if (entradas.length === 0) {
      figure.appendChild(el("p", "nota", "Sin datos."));
      return;
    }
    const alto = 24;
    const ancho = 560;
    const etiqueta = 210;
    const cifra = 90;
    const maximo = Escalas.mayor(entradas, (x) => x.cuenta);
    const dibujo = svg("svg", { viewBox: "0 0 " + ancho + " " + (entradas.length * alto + 4), width: ancho, height: entradas.length * alto + 4, role: "img" });
    dibujo.appendChild(svg("title", {}, titulo));
    entradas.forEach((x, i) => {
      const y = i * alto + 2;
      const largo = Math.max(x.cuenta > 0 ? 2 : 0, ((ancho - etiqueta - cifra) * x.cuenta) / maximo);
      const rotulo = x.etiqueta === "" ? "(vacío)" : x.etiqueta;
      const claves = filtro && !x.clase && x.etiqueta !== "" ? filtro(x) : null;
      const destino = claves ? svg("a", { href: "#" + new URLSearchParams(claves).toString(), "data-muestra": "equipos", class: "enlace-barra" }) : dibujo;
      const t = svg("text", { x: etiqueta - 8, y: y + 16, "text-anchor": "end", class: "etiqueta" }, Formatos.corto(rotulo, 30));
      t.appendChild(svg("title", {}, rotulo));
      destino.appendChild(t);
      destino.appendChild(svg("rect", { x: etiqueta, y: y + 3, width: largo, height: alto - 7, class: "barra" + (x.clase ? " " + x.clase : "") }));
      destino.appendChild(svg("text", { x: etiqueta + largo + 6, y: y + 16, class: "cifra" }, formato(x.cuenta)));
      if (destino !== dibujo) dibujo.appendChild(destino);
    });
    figure.appendChild(dibujo);
  }

  // Runs per week: columns on a time axis, the largest week written, and every week's figure in
  // a table made when it is opened (it may have hundreds of thousands of rows).
  function semanas(contenedor, lunes, cuenta) {
    const figure = figura(contenedor, "grafico-semanas", "Ejecuciones por semana");
    const S = lunes.length;
    if (S === 0) {
      figure.appendChild(el("p", "nota", "Sin datos."));
      return;
    }
    const ancho = 760;
    const alto = 180;
    const margen = 48;
    const abajo = 24;
    const columnas = Escalas.semanas(lunes, cuenta);
    const maximo = Escalas.mayor(columnas, (c) => c.n);
    const paso = (ancho - margen) / columnas.length;
    const dibujo = svg("svg", { viewBox: "0 0 " + ancho + " " + (alto + abajo), width: ancho, height: alto + abajo, role: "img" });
    dibujo.appendChild(svg("title", {}, "Ejecuciones por semana"));
    dibujo.appendChild(svg("line", { x1: margen, y1: alto, x2: ancho, y2: alto, class: "eje" }));
    dibujo.appendChild(svg("text", { x: margen - 6, y: 12, "text-anchor": "end", class: "cifra" }, formato(maximo)));
    dibujo.appendChild(svg("text", { x: margen - 6, y: alto, "text-anchor": "end", class: "cifra" }, "0"));
    columnas.forEach((c, k) => {
      if (c.n === 0) return;
      const h = ((alto - 8) * c.n) / maximo;
      const rect = svg("rect", { x: margen + k * paso + paso * 0.1, y: alto - h, width: Math.max(1, paso * 0.8), height: h, class: "barra" });
      rect.appendChild(svg("title", {}, (c.desde === c.hasta ? "Semana del " + dia(c.desde) : "Semanas del " + dia(c.desde) + " al " + dia(c.hasta)) +
        ": " + formato(c.n) + " ejecuciones"));
      dibujo.appendChild(rect);
    });
    dibujo.append(svg("text", { x: margen, y: alto + 16, class: "etiqueta" }, dia(lunes[0])),
      svg("text", { x: ancho, y: alto + 16, "text-anchor": "end", class: "etiqueta" }, dia(lunes[S - 1])));
    figure.appendChild(dibujo);

    const detalle = el("details");
    detalle.appendChild(el("summary", null, "Cifras de cada semana"));
    const tabla = el("table", "cifras-semanas");
    const cabeza = el("tr");
    cabeza.append(el("th", null, "Semana (lunes)"), el("th", "numero", "Ejecuciones"));
    tabla.appendChild(el("thead")).appendChild(cabeza);
    const cuerpo = el("tbody");
    tabla.appendChild(cuerpo);
    detalle.appendChild(tabla);
    detalle.addEventListener("toggle", () => {
      if (!detalle.open || cuerpo.rows.length) return;
      const fragmento = document.createDocumentFragment();
      for (let k = S - 1; k >= 0; k--) {
        const tr = el("tr");
        tr.append(el("td", null, dia(lunes[k])), el("td", "numero", formato(cuenta[k])));
        fragmento.appendChild(tr);
      }
      cuerpo.appendChild(fragmento);
      detalle.dataset.lleno = "si";
    });
    figure.appendChild(detalle);
  }

  // The charts of the PCs: the machines that count (Filtros.cuenta), drawn again when the switch
  // of the old names changes.
  function dibujar(d, f, estado) {
    dibujarContados(d, f, estado.valores());
    estado.alCambiar((valores, cambiadas) => {
      if (cambiadas !== null && cambiadas.has("nombres-antiguos")) dibujarContados(d, f, valores);
    });
  }

  function dibujarContados(d, f, valores) {
    const { T } = f;
    const contado = Filtros.cuenta(valores, f.antiguo);
    const filas = [];
    for (let i = 0; i < f.N; i++) if (contado === null || contado(i)) filas.push(i);
    const N = filas.length;
    const E = {};
    for (const clave of ["marca", "modelo", "memoria", "memoriaBytes", "disco", "discoBytes"]) E[clave] = filas.map((i) => f.E[clave][i]);
    const contenedor = document.querySelector("#graficos .graficos");
    contenedor.replaceChildren();
    // A bar's link keeps the switch, so that the machine table counts what the bar does.
    const con = (claves) => (valores["nombres-antiguos"] === "si" ? Object.assign(claves, { "nombres-antiguos": "si" }) : claves);
    barras(contenedor, "grafico-fabricantes", "Equipos por fabricante", Escalas.primeros(Escalas.contar(E.marca, N, T), 12, "Otros fabricantes"),
      "Las grafías de un mismo fabricante se cuentan juntas.", (x) => con({ fabricante: x.etiqueta }));
    const porModelo = Escalas.contar(E.modelo, N, T);
    barras(contenedor, "grafico-modelos", "Los diez modelos más comunes", Escalas.primeros(porModelo, 10, "Otros modelos"),
      formato(porModelo.length) + (porModelo.length === 1 ? " modelo distinto" : " modelos distintos") + " en total; todos en «Modelos y fabricantes».", (x) => con({ modelo: x.etiqueta }));
    const aparte = "Los valores que no son una cifra de capacidad se cuentan aparte, nunca como cero.";
    const vacio = (columna) => (i) => T[columna[i]] === "";
    barras(contenedor, "grafico-memoria", "Equipos por memoria total",
      Escalas.franjas(E.memoriaBytes, vacio(E.memoria), N, [4 * GB, 8 * GB, 16 * GB, 32 * GB, 64 * GB, Infinity],
        ["Hasta 4 GB", "Más de 4 hasta 8 GB", "Más de 8 hasta 16 GB", "Más de 16 hasta 32 GB", "Más de 32 hasta 64 GB", "Más de 64 GB"], "Sin valor"), aparte);
    barras(contenedor, "grafico-disco", "Equipos por disco total",
      Escalas.franjas(E.discoBytes, vacio(E.disco), N, [128 * GB, 256 * GB, 512 * GB, 1024 * GB, 2048 * GB, Infinity],
        ["Hasta 128 GB", "Más de 128 hasta 256 GB", "Más de 256 hasta 512 GB", "Más de 512 GB hasta 1 TB", "Más de 1 hasta 2 TB", "Más de 2 TB"], "Sin valor"), aparte);
    const S = d.columnas("semanas", ["lunes", "ejecuciones"]);
    semanas(contenedor, S.lunes, S.ejecuciones);
  }

  return { dibujar: dibujar };
})();
